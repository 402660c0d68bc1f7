import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../../testing/fake-host';
import { DialogService } from '../../core/dialogs/dialog-service';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { ConnectRequest } from '../../sessions/connect-request';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { DockLayout } from '../../workbench/dock/dock-service';
import { PreviewDocs } from '../preview/preview-docs';
import { RemoteSearch, hitFolder, hitName } from './remote-search';

interface Setup {
  search: RemoteSearch;
  remote: RemoteSession;
  docs: PreviewDocs;
  host: FakeHost;
}

async function setup(answer: CommandAnswer = () => 'search-7', request: Partial<ConnectRequest> = {}): Promise<Setup> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    if (cmd.endsWith('list_dir')) return [];
    return answer(cmd, args);
  });
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [RemoteSession, PreviewDocs, RemoteSearch, { provide: TAB_SESSION_ID, useValue: tab.id }],
    TestBed.inject(EnvironmentInjector),
  );
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  const search = injector.get(RemoteSearch);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv', ...request });
  // The event listeners are in place once their registration has settled.
  await new Promise((settled) => setTimeout(settled, 0));
  return { search, remote, docs: injector.get(PreviewDocs), host };
}

const event = (name: string, payload: unknown) => window.__velmarEvent!(name, payload);
const hit = (path: string) => ({ path, line: null, text: null, isDir: false });

afterEach(() => sessionStorage.clear());

describe('hit names', () => {
  it.each([
    ['/srv/app/a.txt', 'a.txt', '/srv/app'],
    ['/srv/app/', 'app', '/srv/app'],
    ['/etc', 'etc', '/'],
  ])('%s is %s in %s', (path, name, folder) => {
    expect(hitName(path)).toBe(name);
    expect(hitFolder(path)).toBe(folder);
  });
});

describe('RemoteSearch', () => {
  it('escapes a plain query, sends the literal beside it, and keeps only its own events', async () => {
    const { search, host } = await setup();
    search.query.set('  a.b  ');
    await search.start();
    expect(host.callsTo('search_start').map((c) => c.args)).toEqual([
      { connectionId: 'u@h:22#1', root: '/srv', pattern: 'a\\.b', content: false, caseSensitive: false, plain: 'a.b' },
    ]);
    expect(search.running()).toBe(true);
    expect(search.footer()).toEqual({ text: 'Recherche en cours… 0 résultat(s)', tone: 'pending' });
    const hit = { path: '/srv/a.b', line: null, text: null, isDir: false };
    event('search:hit', { id: 'search-8', hits: [hit] });
    event('search:hit', { id: 'search-7', hits: [hit, hit] });
    event('search:done', { id: 'search-8', total: 1, reason: 'complete' });
    expect(search.total()).toBe(2);
    expect(search.running()).toBe(true);
    event('search:done', { id: 'search-7', total: 2, reason: 'cap' });
    expect(search.running()).toBe(false);
    expect(search.footer()).toEqual({
      text: 'Plafond atteint : les 2 premiers résultats sont affichés',
      tone: 'warning',
    });
  });

  it('keeps the events that come before the start is answered, and only its own', async () => {
    const { search } = await setup(() => {
      event('search:hit', { id: 'search-6', hits: [hit('/srv/old')] });
      event('search:done', { id: 'search-6', total: 1, reason: 'cancelled' });
      event('search:hit', { id: 'search-7', hits: [hit('/srv/archives'), hit('/srv/archives/old.txt')] });
      event('search:done', { id: 'search-7', total: 2, reason: 'complete' });
      return 'search-7';
    });
    search.query.set('archives');
    await search.start();
    expect(search.hits().map((h) => h.path)).toEqual(['/srv/archives', '/srv/archives/old.txt']);
    expect([search.running(), search.footer()]).toEqual([false, { text: '2 résultat(s)', tone: 'success' }]);
    event('search:hit', { id: 'search-6', hits: [hit('/srv/late')] });
    expect(search.total()).toBe(2);
  });

  it.each([
    ['cancelled', 'Arrêtée : 0 résultat(s)', 'muted'],
    ['timeout', 'Délai dépassé : 0 résultat(s) partiels', 'warning'],
    ['complete', '0 résultat(s)', 'success'],
  ])('ends %s with its footer', async (reason, text, tone) => {
    const { search } = await setup();
    search.query.set('x');
    await search.start();
    event('search:done', { id: 'search-7', total: 0, reason });
    expect(search.footer()).toEqual({ text, tone });
  });

  it.each([
    ['a look-ahead', 'a(?=b)', true, 'names', 'Le serveur ne comprendra pas ce motif : une anticipation (?=…).'],
    ['an unclosed group', '(a', true, 'names', 'Motif invalide : unterminated group'],
  ])('refuses %s before sending, and clears the last results', async (_what, query, regex, mode, error) => {
    const { search, host } = await setup();
    search.query.set('old');
    await search.start();
    event('search:hit', { id: 'search-7', hits: [hit('/srv/old')] });
    event('search:done', { id: 'search-7', total: 1, reason: 'complete' });
    expect(search.hits()).toHaveLength(1);
    host.calls.length = 0;
    search.query.set(query);
    search.regex.set(regex);
    search.mode.set(mode as 'names');
    await search.start();
    expect(host.callsTo('search_start')).toEqual([]);
    expect(search.error()).toBe(error);
    expect(search.footer()).toBeNull();
    expect([search.hits(), search.launched()]).toEqual([[], null]);
  });

  it('sends the POSIX form of a portable regular expression, without a literal', async () => {
    const { search, host } = await setup();
    search.query.set('\\d+\\.log');
    search.regex.set(true);
    search.mode.set('content');
    search.seed('', '/');
    await search.start();
    expect(host.callsTo('search_start')[0].args).toMatchObject({
      root: '/',
      pattern: '[0-9]+\\.log',
      content: true,
      plain: null,
    });
  });

  it('offers only names on FTP and refuses a content search there', async () => {
    const { search, host } = await setup(() => 'search-7', { protocol: 'ftp' });
    expect(search.contentAvailable()).toBe(false);
    search.query.set('x');
    search.mode.set('content');
    await search.start();
    expect(search.error()).toBe('La recherche de contenu demande une session SSH (SFTP).');
    expect(host.callsTo('search_start')).toEqual([]);
  });

  it('shows a refused start and a server error as they come', async () => {
    const { search } = await setup(() => {
      throw new Error('Motif vide.');
    });
    search.query.set('x');
    await search.start();
    expect(search.running()).toBe(false);
    expect(search.error()).toBe('Motif vide.');
  });

  it('stops through the back end and forgets everything on reset', async () => {
    const { search, host } = await setup();
    search.query.set('x');
    search.seed('', '/srv/app');
    await search.start();
    event('search:error', { id: 'search-7', message: 'La connexion a été perdue pendant la recherche.' });
    expect(search.error()).toBe('La connexion a été perdue pendant la recherche.');
    expect(search.running()).toBe(false);
    await search.start();
    await search.stop();
    expect(host.callsTo('search_stop').map((c) => c.args)).toEqual([{ searchId: 'search-7' }]);
    search.reset();
    expect([search.running(), search.hits(), search.scope(), search.launched(), search.searchId()]).toEqual([
      false,
      [],
      null,
      null,
      null,
    ]);
  });

  it('asks before a content search of a whole production server', async () => {
    const { search, host, remote } = await setup(() => 'search-7', { environment: 'prod' });
    expect(remote.environment()).toBe('prod');
    const dialogs = TestBed.inject(DialogService);
    const asked: string[] = [];
    dialogs.prompt = async (request) => {
      asked.push(request.message ?? '');
      return asked.length === 1 ? 'wrong' : ' h ';
    };
    search.query.set('x');
    search.mode.set('content');
    search.seed('', '/');
    await search.start();
    expect(host.callsTo('search_start')).toEqual([]);
    await search.start();
    expect(host.callsTo('search_start')).toHaveLength(1);
    expect(asked[0]).toContain('Tape « h » pour confirmer.');
  });
});

describe('opening a hit', () => {
  const server: Record<string, string | null> = {
    '/srv/app/a.txt': 'one\nfirst A.B\nthen a.b\n',
    '/srv/app/logs': null,
    '/srv/app/notes.md': 'notes\n',
  };
  const answer: CommandAnswer = (cmd, args) => {
    const path = String(args['path']);
    if (cmd === 'search_start') return 'search-7';
    if (cmd === 'sftp_stat' || cmd === 'ftp_stat') {
      if (!(path in server)) return { exists: false };
      return { exists: true, isDir: server[path] === null, size: server[path]?.length ?? 0, mtime: 1 };
    }
    if (cmd === 'sftp_read_text' || cmd === 'ftp_read_text') return server[path];
    return null;
  };
  const listed = (host: FakeHost) =>
    host.calls.filter((c) => c.cmd.endsWith('list_dir')).map((c) => (c.args as { path: string }).path);

  it('opens a content hit in the preview at its line, finding the launched query there', async () => {
    const { search, host, docs } = await setup(answer);
    const opened = vi.spyOn(TestBed.inject(DockLayout), 'openPanel').mockImplementation(() => {});
    search.query.set('a.b');
    search.mode.set('content');
    await search.start();
    search.query.set('changed since');
    await search.open({ path: '/srv/app/a.txt', line: 3, text: 'then a.b', isDir: false });
    expect(opened).toHaveBeenCalledWith('preview');
    expect(host.callsTo('sftp_read_text').map((c) => (c.args as { path: string }).path)).toEqual(['/srv/app/a.txt']);
    expect(docs.active()).toMatchObject({ path: '/srv/app/a.txt', name: 'a.txt' });
    expect(docs.jumpLine()).toMatchObject({ line: 3, start: 19, end: 22 });
  });

  it.each([
    ['a folder by its flag, without a stat', { path: '/srv/app/logs', isDir: true }, ['/srv/app/logs'], 0],
    ['a folder the hit does not flag, by a stat', { path: '/srv/app/logs', isDir: false }, ['/srv/app/logs'], 1],
  ])('lists %s in the explorer', async (_what, hit, paths, stats) => {
    const { search, host } = await setup(answer);
    const before = listed(host).length;
    const statsBefore = host.callsTo('sftp_stat').length;
    await search.open({ ...hit, line: null, text: null });
    expect(listed(host).slice(before)).toEqual(paths);
    expect(host.callsTo('sftp_stat').length - statsBefore).toBe(stats);
  });

  it.each(['sftp', 'ftp'] as const)('opens a file name hit in the preview (%s)', async (protocol) => {
    const { search, docs, host } = await setup(answer, { protocol });
    await search.open({ path: '/srv/app/notes.md', line: null, text: null, isDir: false });
    await expect.poll(() => docs.active()?.kind).toBe('text');
    expect(docs.active()).toMatchObject({ path: '/srv/app/notes.md', content: 'notes\n' });
    expect(docs.jumpLine()).toBeNull();
    expect(host.callsTo(`${protocol}_read_text`)).toHaveLength(1);
  });

  it('a seed asks the pane for the focus once, and sets the scope', async () => {
    const { search } = await setup();
    search.query.set('kept');
    search.seed('', '/srv/app');
    expect([search.query(), search.scope(), search.wantsFocus()]).toEqual(['kept', '/srv/app', true]);
    search.focusTaken();
    search.seed('new');
    expect([search.query(), search.scope(), search.wantsFocus()]).toEqual(['new', null, true]);
  });
});
