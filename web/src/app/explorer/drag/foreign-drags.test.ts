// Drags from other windows, as the explorer page takes them from the back end's events.
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ToastCenter } from '../../core/toasts/toast-center';
import { TabSessions } from '../../sessions/tab-sessions';
import { ExplorerPage } from '../page/explorer-page';
import { chain, emptyHost, mount, openTab, stackElements, type OpenTab } from './drag-test-kit';

const PAYLOAD = {
  connectionId: 'u@other:22#7',
  host: 'other',
  fromDir: '/var/www',
  copy: true,
  entries: [{ name: 'index.html', isDir: false }],
};

describe('drags from other windows', () => {
  let fixture: ComponentFixture<ExplorerPage>;
  let sftp: OpenTab;
  let ftp: OpenTab;
  let readOnly: OpenTab;
  let restore: () => void;

  beforeEach(async () => {
    emptyHost();
    sftp = await openTab('h1', '/srv');
    ftp = await openTab('h2', '/pub', { protocol: 'ftp' });
    readOnly = await openTab('h3', '/srv', { protection: 'readonly' });
    const byId = mount(`
      <div id="s1" data-session-pane="s1"><div id="www" data-entry="www" data-dir="true"></div></div>
      <div id="s2" data-session-pane="s2"></div>
      <div id="s3" data-session-pane="s3"></div>
    `);
    // x picks the pane: 10 for s1's folder row, 20 for s1 itself, 30 for s2, 40 for s3; elsewhere nothing.
    const at: Record<number, string> = { 10: 'www', 20: 's1', 30: 's2', 40: 's3' };
    restore = stackElements((x) => (at[x] ? chain(byId(at[x])) : []));
    fixture = TestBed.createComponent(ExplorerPage);
    await fixture.whenStable();
  });
  afterEach(() => {
    fixture.destroy();
    restore();
    document.body.innerHTML = '';
    sessionStorage.clear();
  });

  const send = async (event: string, payload: unknown) => {
    window.__velmarEvent!(event, payload);
    await fixture.whenStable();
  };
  const label = () => {
    const shown = (fixture.nativeElement as HTMLElement).querySelector('[data-testid="drag-label"]');
    return shown && [shown.textContent?.trim(), shown.getAttribute('data-source')];
  };
  const errors = () =>
    TestBed.inject(ToastCenter)
      .toasts()
      .map((toast) => toast.message);

  it('shows the label over a session that can take the drop, and none over one that cannot', async () => {
    await send('flotte:drag-over', { x: 20, y: 5, text: null });
    expect(label()).toEqual(['Déposer', 'foreign']);
    await send('flotte:drag-over', { x: 10, y: 5, text: 'Copier 2 éléments' });
    expect(label()).toEqual(['Copier 2 éléments', 'foreign']);
    await send('flotte:drag-over', { x: 30, y: 5, text: 'index.html' });
    expect(label()).toBeNull();
    await send('flotte:drag-over', { x: 20, y: 5, text: 'index.html' });
    await send('flotte:drag-leave', null);
    expect(label()).toBeNull();
  });

  it.each<[string, number, string]>([
    ['an FTP session', 30, 'Le dépôt entre fenêtres demande une session SFTP.'],
    ['a read-only session', 40, 'Cette session est en lecture seule.'],
  ])('refuses a drop on %s', async (_case, x, message) => {
    await send('flotte:drop', { x, y: 5, payload: PAYLOAD });
    expect(errors()).toEqual([message]);
    for (const tab of [sftp, ftp, readOnly]) expect(tab.clipboard.receiveDrop).not.toHaveBeenCalled();
  });

  it('hands the drop to the session under the pointer, into the folder row or the current folder', async () => {
    await send('flotte:drop', { x: 10, y: 5, payload: PAYLOAD });
    await send('flotte:drop', { x: 20, y: 5, payload: PAYLOAD });
    expect(sftp.clipboard.receiveDrop.mock.calls).toEqual([
      [PAYLOAD, '/srv/www'],
      [PAYLOAD, '/srv'],
    ]);
    expect(errors()).toEqual([]);
  });

  it('falls back on the focused session away from any pane, and reads nothing it does not understand', async () => {
    await send('flotte:drop', { x: 99, y: 5, payload: PAYLOAD });
    expect(errors()).toEqual(['Cette session est en lecture seule.']);
    TestBed.inject(TabSessions).focus(sftp.tab.id);
    await send('flotte:drop', { x: 99, y: 5, payload: PAYLOAD });
    expect(sftp.clipboard.receiveDrop.mock.calls).toEqual([[PAYLOAD, '/srv']]);

    await send('flotte:drop', { x: 20, y: 5, payload: { ...PAYLOAD, entries: [{ name: '../x', isDir: false }] } });
    await send('flotte:drop', { x: 20, y: 5, payload: null });
    expect(errors().slice(1)).toEqual([
      'Le dépôt venu d’une autre fenêtre est illisible : rien n’a été fait.',
      'Le dépôt venu d’une autre fenêtre est illisible : rien n’a été fait.',
    ]);
    expect(sftp.clipboard.receiveDrop).toHaveBeenCalledTimes(1);
  });
});
