import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { installFakeHost, removeFakeHost } from '../../../testing/fake-host';
import type { Clip } from './clip';
import { LocalPaste } from './local-paste';
import type { ConflictSettler } from './paste-conflicts';

// Every target is free: the paste goes straight to the copies.
const noConflicts = { settle: async () => ({ kind: 'go', replace: false }) } as unknown as ConflictSettler;

const clip: Clip = {
  mode: 'copy',
  connectionId: 'disk://local',
  host: 'local',
  fromDir: '/home/ana',
  entries: [
    { name: 'a.txt', isDir: false },
    { name: 'photos', isDir: true },
    { name: 'b.txt', isDir: false },
  ],
};

afterEach(() => {
  removeFakeHost();
  TestBed.resetTestingModule();
});

describe('LocalPaste', () => {
  it('copies with a progress id each; a copy stopped from its toast ends the paste, the rest counted skipped', async () => {
    const host = installFakeHost((cmd, args) => {
      if (cmd === 'local_copy' && args['from'] === '/home/ana/photos') throw 'VELMAR_CANCELLED';
      return null;
    });
    const paste = TestBed.runInInjectionContext(() => new LocalPaste(noConflicts));
    const tally = await paste.run(clip, '/tmp');
    expect(tally).toEqual({ done: 1, failed: 0, skipped: 2, total: 3 });
    const copies = host.callsTo('local_copy').map((call) => call.args as Record<string, unknown>);
    expect(copies.map((args) => args['from'])).toEqual(['/home/ana/a.txt', '/home/ana/photos']);
    expect(copies[0]!['progressId']).toMatch(/^local-/);
    expect(copies[1]!['progressId']).not.toBe(copies[0]!['progressId']);
    const journal = TestBed.inject(ActivityJournal).entries();
    expect(journal.map((entry) => [entry.target, entry.detail, entry.ok])).toEqual([
      ['/tmp/photos', 'copie arrêtée', false],
      ['/tmp/a.txt', 'copié depuis /home/ana/a.txt', true],
    ]);
  });
});
