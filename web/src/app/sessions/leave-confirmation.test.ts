import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { ActivityJournal } from '../core/journal/activity-journal';
import { I18nService } from '../core/i18n/i18n.service';
import { LeaveConfirmation } from './leave-confirmation';
import type { RemoteSession } from './remote-session';

/** Only what the leave question reads of a session. */
const visit = { connectedAt: () => 0, sessionId: 's1' } as unknown as RemoteSession;

function setup() {
  const journal = TestBed.inject(ActivityJournal);
  journal.log('upload', 'remote', '/srv/www/site/a.txt', null, true, 's1');
  journal.log('upload', 'remote', '/srv/www/site/b.txt', null, true, 's1');
  journal.log('mkdir', 'remote', '/srv/new', null, true, 's1');
  const leave = TestBed.inject(LeaveConfirmation);
  leave.activeTransfers = () => 1;
  return leave;
}

describe('LeaveConfirmation', () => {
  it('counts what was done during the visit and the running transfers, in the language in use', async () => {
    const leave = setup();
    const texts = () => leave.linesFor(visit).map((line) => [line.text, line.where, line.tone]);
    expect(texts()).toEqual([
      ['1 dossier créé', '/srv/new', 'ok'],
      ['2 fichiers envoyés', '…/site/b.txt', 'ok'],
      ['1 transfert en cours', 'reprise possible', 'err'],
    ]);

    await TestBed.inject(I18nService).use('en');
    leave.activeTransfers = () => 3;
    expect(texts()).toEqual([
      ['1 folder created', '/srv/new', 'ok'],
      ['2 files uploaded', '…/site/b.txt', 'ok'],
      ['3 transfers running', 'can be resumed', 'err'],
    ]);
  });
});
