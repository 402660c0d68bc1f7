import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { SettingsStore } from '../../core/settings/settings-store';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { FIRST_TAB_TRANSFERS } from '../../sessions/first-tab-transfers';
import { ACTIVE_TRANSFER_COUNT } from '../../workbench/dock/tab-counts';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { TRANSFER_ROW_HEIGHT, TransferPanel } from './transfer-panel';
import { TransferQueue } from '../actions/transfer-queue';
import { WindowTransfers, provideWindowTransfers } from './window-transfers';

interface Run {
  args: Record<string, unknown>;
  resolve(bytes: number): void;
  reject(text: string): void;
}

/** Transfers run until the test ends them; every connection of host X is "u@X:22#n". */
function backEnd(): { host: FakeHost; runs: Map<string, Run>; byPath(path: string): Run; number: { next: number } } {
  const runs = new Map<string, Run>();
  const number = { next: 1 };
  const host = installFakeHost((cmd, args) => {
    switch (cmd) {
      case 'sftp_connect':
        return `u@${String(args['host'])}:22#${number.next++}`;
      case 'sftp_download':
      case 'sftp_upload':
        return new Promise((resolve, reject) => runs.set(String(args['transferId']), { args, resolve, reject }));
      case 'sftp_transfer_cancel':
        runs.get(String(args['transferId']))?.reject('VELMAR_CANCELLED');
        return null;
      case 'sftp_stat':
      case 'local_stat':
        return { exists: true, isDir: false, size: 4096, mtime: 1_700_000_000 };
      case 'local_sha256':
      case 'sftp_sha256':
        return 'digest';
      case 'sftp_active_connections':
      case 'sftp_list_dir':
      case 'local_list_dir':
      case 'profiles_list':
        return [];
      default:
        return null;
    }
  });
  const byPath = (path: string) => {
    const run = [...runs.values()].find((candidate) => candidate.args['remotePath'] === path);
    if (!run) throw new Error(`${path} is not running`);
    return run;
  };
  return { host, runs, byPath, number };
}

interface Tab {
  remote: RemoteSession;
  queue: TransferQueue;
}

/** A new tab of the window with its own services, connected to `server`. */
async function openTab(server: string): Promise<Tab> {
  const tabs = TestBed.inject(TabSessions);
  const session = tabs.sessions().length === 0 ? tabs.ensure() : tabs.create();
  const injector = createEnvironmentInjector(
    [RemoteSession, TransferQueue, { provide: TAB_SESSION_ID, useValue: session.id }],
    TestBed.inject(EnvironmentInjector),
  );
  // Tab scopes are not children of the test module: their timers would outlive it.
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  session.attach(remote, injector);
  await remote.connect({ host: server, port: 22, user: 'u' });
  return { remote, queue: injector.get(TransferQueue) };
}

let fixture: ComponentFixture<TransferPanel> | null = null;

async function panel(): Promise<HTMLElement> {
  fixture = TestBed.createComponent(TransferPanel);
  await fixture.whenStable();
  return fixture.nativeElement as HTMLElement;
}

async function shown(): Promise<void> {
  await fixture!.whenStable();
}

const byTestId = (root: ParentNode, id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const rows = (root: ParentNode) => [...root.querySelectorAll<HTMLElement>('[data-testid="transfer-row"]')];
const text = (element: Element | null) => element?.textContent?.replace(/\s+/g, ' ').trim() ?? null;

afterEach(() => {
  fixture?.destroy();
  fixture = null;
  sessionStorage.clear();
});

describe('app-transfer-panel', () => {
  it('lists every tab tab by tab, counts them in the toolbar, and stops and clears all tabs at once', async () => {
    const back = backEnd();
    TestBed.configureTestingModule({ providers: [provideWindowTransfers()] });
    TestBed.inject(SettingsStore).update({ parallelTransfers: 1 });
    const first = await openTab('alpha');
    const second = await openTab('beta');
    void first.queue.download('/srv/a', '/dl/a', 'a');
    void first.queue.download('/srv/b', '/dl/b', 'b');
    void second.queue.upload('/home/u/c', '/srv/c', 'c');
    await expect.poll(() => back.runs.size).toBe(2);
    const root = await panel();

    expect(rows(root).map((row) => [row.dataset['session'], text(byTestId(row, 'transfer-name'))])).toEqual([
      ['s1', 'b'],
      ['s1', 'a'],
      ['s2', 'c'],
    ]);
    expect(rows(root).map((row) => text(byTestId(row, 'transfer-tab-chip')))).toEqual(['alpha', 'alpha', 'beta']);
    expect(text(byTestId(root, 'transfer-running-count'))).toBe('2 en cours');
    expect(text(byTestId(root, 'transfer-queued-count'))).toBe('· 1 en attente');
    expect(text(byTestId(root, 'transfer-stop-all'))).toBe('Tout arrêter (3)');
    expect(byTestId(root, 'transfer-stop-keys')).toBeNull();
    expect(TestBed.inject(ACTIVE_TRANSFER_COUNT)()).toBe(3);

    byTestId(root, 'transfer-stop-all')!.click();
    await expect.poll(() => back.host.callsTo('sftp_transfer_cancel').length).toBe(2);
    await expect.poll(() => TestBed.inject(ACTIVE_TRANSFER_COUNT)()).toBe(0);
    await shown();
    expect(rows(root).map((row) => row.dataset['status'])).toEqual(['cancelled', 'cancelled', 'cancelled']);
    expect(rows(root).map((row) => text(byTestId(row, 'transfer-status')))).toEqual(['Annulé', 'Annulé', 'Annulé']);
    expect(byTestId(root, 'transfer-stop-all')).toBeNull();

    byTestId(root, 'transfer-clear-finished')!.click();
    await shown();
    expect(rows(root)).toEqual([]);
    expect(text(byTestId(root, 'transfer-empty'))).toBe("Aucun transfert pour l'instant.");
  });

  it("gives the first tab's transfers to those who follow their ends, and no other tab's", async () => {
    const back = backEnd();
    TestBed.configureTestingModule({ providers: [provideWindowTransfers()] });
    const feed = TestBed.inject(FIRST_TAB_TRANSFERS);
    expect(feed()).toEqual({ session: null, transfers: null });
    const first = await openTab('alpha');
    const second = await openTab('beta');
    void first.queue.upload('/home/u/a', '/srv/a', 'a');
    void second.queue.upload('/home/u/b', '/srv/b', 'b');
    await expect.poll(() => back.runs.size).toBe(2);
    back.byPath('/srv/a').resolve(4096);
    await expect.poll(() => feed().transfers?.map((t) => [t.name, t.status])).toEqual([['a', 'done']]);
    expect(feed().session).toBe('s1');
  });

  it('draws only the rows in view of a long queue, and follows the scroll', async () => {
    backEnd();
    TestBed.inject(SettingsStore).update({ parallelTransfers: 1 });
    const tab = await openTab('alpha');
    const total = 1500;
    for (let n = 0; n < total; n++) void tab.queue.download(`/srv/f${n}`, `/dl/f${n}`, `f${n}`);
    await expect.poll(() => TestBed.inject(WindowTransfers).rows().length).toBe(total);
    const root = await panel();
    const first = rows(root);
    expect(first.length).toBeGreaterThan(0);
    expect(first.length).toBeLessThan(100);
    const spacers = [...root.querySelectorAll<HTMLElement>('.spacer-row')];
    expect(parseInt(spacers[1].style.height)).toBe((total - first.length) * TRANSFER_ROW_HEIGHT);

    const list = byTestId(root, 'transfer-list')!;
    list.scrollTop = 1000 * TRANSFER_ROW_HEIGHT;
    list.dispatchEvent(new Event('scroll'));
    await shown();
    const later = rows(root);
    expect(later.length).toBeLessThan(100);
    const names = TestBed.inject(WindowTransfers)
      .rows()
      .map((row) => row.record.name);
    const firstDrawn = names.indexOf(text(byTestId(later[0], 'transfer-name'))!);
    expect(firstDrawn).toBeGreaterThan(900);
    expect(parseInt(spacers[0].style.height)).toBe(firstDrawn * TRANSFER_ROW_HEIGHT);
  });

  it('shows one tab’s progress, check badge and actions, and offers to resume only on the same server', async () => {
    // The clock stands still: on a slow machine half a second could pass before the progress, and a speed would show.
    vi.useFakeTimers({ toFake: ['Date'] });
    onTestFinished(() => {
      vi.useRealTimers();
    });
    const back = backEnd();
    TestBed.inject(SettingsStore).update({ verifyTransfers: true });
    const tab = await openTab('alpha');
    void tab.queue.download('/srv/a', '/dl/a', 'a');
    await expect.poll(() => back.runs.size).toBe(1);
    const root = await panel();
    const idOf = (name: string) => tab.queue.transfers().find((record) => record.name === name)!.id;
    const row = (name: string) => root.querySelector<HTMLElement>(`[data-transfer-id="${idOf(name)}"]`)!;

    window.__velmarEvent!('transfer:progress', { id: idOf('a'), transferred: 1024, total: 4096 });
    await shown();
    expect(byTestId(row('a'), 'transfer-tab-chip')).toBeNull();
    expect(text(byTestId(root, 'transfer-stop-keys'))).toBe('Ctrl.');
    expect(text(byTestId(row('a'), 'transfer-status'))).toBe('1.0 Ko / 4.0 Ko');
    expect(byTestId(row('a'), 'transfer-progress')!.getAttribute('aria-valuenow')).toBe('25');
    expect(text(byTestId(row('a'), 'transfer-route'))).toBe('/srv → /dl');
    expect(byTestId(row('a'), 'transfer-cancel')!.getAttribute('aria-label')).toBe('Annuler le transfert de a');

    back.byPath('/srv/a').resolve(4096);
    await expect.poll(() => tab.queue.transfers()[0].verify).toBe('ok');
    await shown();
    expect(byTestId(row('a'), 'transfer-done')).not.toBeNull();
    const badge = byTestId(row('a'), 'transfer-verify')!;
    expect([badge.dataset['verify'], text(badge), badge.title]).toEqual([
      'ok',
      'intègre',
      'Les empreintes sha256 locale et distante concordent.',
    ]);

    void tab.queue.download('/srv/b', '/dl/b', 'b');
    await expect.poll(() => back.runs.size).toBe(2);
    window.__velmarEvent!('transfer:progress', { id: idOf('b'), transferred: 10, total: 4096 });
    window.__velmarEvent!('connection:lost', tab.remote.connectionId());
    back.byPath('/srv/b').reject('Connexion inconnue');
    await shown();
    expect(text(byTestId(row('b'), 'transfer-status'))).toBe('Interrompu : reconnecte-toi');
    expect(byTestId(row('b'), 'transfer-name')!.title).toBe('Interrompu : connexion perdue');
    expect(byTestId(row('b'), 'transfer-resume')).toBeNull();

    await tab.remote.connect({ host: 'alpha', port: 22, user: 'u' });
    await shown();
    expect(text(byTestId(row('b'), 'transfer-status'))).toBe('Interrompu');
    byTestId(row('b'), 'transfer-resume')!.click();
    await expect.poll(() => back.host.callsTo('sftp_download').length).toBe(3);
    expect(back.host.callsTo('sftp_download')[2].args).toMatchObject({
      transferId: idOf('b'),
      connectionId: tab.remote.connectionId(),
      resume: true,
    });
  });

  it('shows a name holding a bidirectional control escaped in its row, route, labels and error', async () => {
    const back = backEnd();
    const tab = await openTab('alpha');
    const name = 'facture\u202Egpj.exe';
    void tab.queue.download(`/srv/x\u202Ey/${name}`, `/dl/${name}`, name);
    await expect.poll(() => back.runs.size).toBe(1);
    const root = await panel();
    const [row] = rows(root);
    expect(text(byTestId(row, 'transfer-name'))).toBe('facture<U+202E>gpj.exe');
    expect(text(byTestId(row, 'transfer-route'))).toBe('/srv/x<U+202E>y → /dl');
    expect(byTestId(row, 'transfer-progress')!.getAttribute('aria-label')).toBe('facture<U+202E>gpj.exe');
    expect(byTestId(row, 'transfer-cancel')!.getAttribute('aria-label')).toBe(
      'Annuler le transfert de facture<U+202E>gpj.exe',
    );

    back.byPath(`/srv/x\u202Ey/${name}`).reject(`Lecture impossible : ${name}`);
    await expect.poll(() => tab.queue.transfers()[0].status).toBe('error');
    await shown();
    expect(byTestId(row, 'transfer-name')!.title).toContain('facture<U+202E>gpj.exe');
    expect(row.outerHTML).not.toContain('\u202E');
  });
});
