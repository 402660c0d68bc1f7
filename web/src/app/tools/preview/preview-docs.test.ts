import { EnvironmentInjector, createEnvironmentInjector, type Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { installFakeHost, type CommandAnswer, type FakeHost } from '../../../testing/fake-host';
import { DialogService } from '../../core/dialogs/dialog-service';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ConnectRequest } from '../../sessions/connect-request';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { PREVIEW_CLOCK, PreviewDocs, lineTarget } from './preview-docs';

interface Setup {
  docs: PreviewDocs;
  host: FakeHost;
}

/** A connected tab whose server holds `files` (path → text). */
async function setup(
  files: Record<string, string>,
  request: Partial<ConnectRequest> = {},
  answer: CommandAnswer = () => undefined,
  providers: Provider[] = [],
): Promise<Setup> {
  const host = installFakeHost((cmd, args) => {
    const given = answer(cmd, args);
    if (given !== undefined) return given;
    const path = String(args['path']);
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    // Both protocols' back ends answer the same file commands under their own prefix.
    const op = cmd.replace(/^s?ftp_/, '');
    if (op === 'list_dir') return [];
    if (op === 'stat')
      return path in files ? { exists: true, isDir: false, size: files[path].length, mtime: 7 } : { exists: false };
    if (op === 'read_text') {
      if (!(path in files)) throw 'No such file';
      return files[path].slice(0, Number(args['maxBytes']));
    }
    if (cmd === 'sftp_read_base64') return 'iVBORw0K';
    if (op === 'write_text') {
      files[path] = String(args['content']);
      return null;
    }
    return null;
  });
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [RemoteSession, PreviewDocs, { provide: TAB_SESSION_ID, useValue: tab.id }, ...providers],
    TestBed.inject(EnvironmentInjector),
  );
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv', ...request });
  return { docs: injector.get(PreviewDocs), host };
}

async function opened(docs: PreviewDocs, path: string): Promise<void> {
  docs.openFile(path, path.slice(path.lastIndexOf('/') + 1));
  await expect.poll(() => docs.active()?.kind).not.toBe('loading');
}

afterEach(() => sessionStorage.clear());

describe('PreviewDocs', () => {
  it.each([
    ['a text', '/srv/a.txt', { kind: 'text', content: 'a\nb\n', readonly: false, size: 4, mtime: 7 }],
    ['a CR LF text, read with line feeds', '/srv/win.txt', { kind: 'text', content: 'x\ny\n', eol: '\r\n' }],
    ['a file holding NUL', '/srv/blob.bin', { kind: 'binary' }],
    ['a file larger than the read', '/srv/big.log', { kind: 'text', truncated: true, readonly: true }],
    ['a missing file, with the reason', '/srv/gone.txt', { kind: 'error', error: 'Lecture impossible. No such file' }],
    ['a small image', '/srv/logo.png', { kind: 'image', imageSrc: 'data:image/png;base64,iVBORw0K' }],
    ['an image too large to show whole', '/srv/huge.png', { kind: 'error', error: 'Aperçu impossible.' }],
  ])('opens %s', async (_what, path, expected) => {
    const { docs, host } = await setup({
      '/srv/a.txt': 'a\nb\n',
      '/srv/win.txt': 'x\r\ny\r\n',
      '/srv/blob.bin': 'PK\0\u0003',
      '/srv/big.log': 'x'.repeat(600 * 1024),
      '/srv/logo.png': 'x'.repeat(10),
      '/srv/huge.png': 'x'.repeat(4_194_305),
    });
    await opened(docs, path);
    expect(docs.active()).toMatchObject(expected);
    if (path === '/srv/huge.png') expect(host.callsTo('sftp_read_base64')).toEqual([]);
  });

  it('saves with the file’s own line ending, journals and toasts; a failure keeps the edit and the message', async () => {
    let refuse = false;
    const files = { '/srv/win.txt': 'x\r\ny\r\n' };
    const { docs, host } = await setup(files, {}, (cmd) => {
      if (cmd === 'sftp_write_text' && refuse) throw 'Permission denied';
      return undefined;
    });
    await opened(docs, '/srv/win.txt');
    expect(docs.canSave()).toBe(false);
    docs.setContent('x\ny\nz\n');
    expect(docs.canSave()).toBe(true);
    expect(await docs.save()).toBe(true);
    expect(files['/srv/win.txt']).toBe('x\r\ny\r\nz\r\n');
    expect(docs.active()).toMatchObject({ original: 'x\ny\nz\n', size: 9 });
    expect(docs.canSave()).toBe(false);
    expect(TestBed.inject(ActivityJournal).entries()[0]).toMatchObject({
      kind: 'edit',
      detail: 'enregistré via l’aperçu',
    });
    expect(TestBed.inject(ToastCenter).toasts().at(-1)).toMatchObject({ message: 'Enregistré sur le serveur' });

    refuse = true;
    docs.setContent('changed\n');
    expect(await docs.save()).toBe(false);
    expect(docs.active()).toMatchObject({ content: 'changed\n', error: 'Permission denied' });
    expect(docs.canSave()).toBe(true);
    expect(host.callsTo('sftp_write_text')).toHaveLength(2);
  });

  it.each([
    ['sftp', 'in_place', 'Permission denied', '« notes.txt » a été écrit directement par-dessus l’ancien'],
    ['ftp', 'mode_not_kept', '502 SITE CHMOD refused', '« notes.txt » est enregistré, mais le serveur a refusé'],
  ] as const)(
    'over %s, a save answered with the "%s" notice says so after its success',
    async (protocol, code, detail, text) => {
      const files = { '/srv/notes.txt': 'old\n' };
      const request = protocol === 'ftp' ? { protocol, port: 21 } : {};
      const { docs } = await setup(files, request, (cmd, args) => {
        if (cmd !== `${protocol}_write_text`) return undefined;
        files['/srv/notes.txt'] = String(args['content']);
        return { notice: code, detail };
      });
      await opened(docs, '/srv/notes.txt');
      docs.setContent('new\n');
      expect(await docs.save()).toBe(true);
      expect(files['/srv/notes.txt']).toBe('new\n');
      const [saved, notice] = TestBed.inject(ToastCenter).toasts().slice(-2);
      expect(saved).toMatchObject({ kind: 'success', message: 'Enregistré sur le serveur' });
      expect(notice).toMatchObject({ kind: 'info', detail, sticky: true });
      expect(notice?.message.startsWith(text)).toBe(true);
    },
  );

  it('over FTP reads, cuts and saves through the FTP commands; an image is read as text; a refused save keeps the edit', async () => {
    let refuse = false;
    const files: Record<string, string> = {
      '/srv/a.txt': 'a\r\n',
      '/srv/big.log': 'x'.repeat(600 * 1024),
      '/srv/logo.png': '\u0089PNG\r\n\u001a\n\0\0',
    };
    const { docs, host } = await setup(files, { protocol: 'ftp', port: 21 }, (cmd) => {
      if (cmd === 'ftp_write_text' && refuse) throw '553 Could not create file.';
      return undefined;
    });
    await opened(docs, '/srv/a.txt');
    expect(docs.active()).toMatchObject({ kind: 'text', content: 'a\n', eol: '\r\n', readonly: false });
    expect(host.callsTo('ftp_read_text').at(-1)?.args).toEqual({
      connectionId: 'ftp://u@h:21#1',
      path: '/srv/a.txt',
      maxBytes: 524288,
    });
    docs.setContent('a\nb\n');
    expect(await docs.save()).toBe(true);
    expect(files['/srv/a.txt']).toBe('a\r\nb\r\n');

    refuse = true;
    docs.setContent('c\n');
    expect(await docs.save()).toBe(false);
    expect(docs.active()).toMatchObject({ content: 'c\n', error: '553 Could not create file.' });

    await opened(docs, '/srv/big.log');
    expect(docs.active()).toMatchObject({ kind: 'text', truncated: true, readonly: true });
    await opened(docs, '/srv/logo.png');
    expect(docs.active()?.kind).toBe('binary');
    expect(host.calls.filter((sent) => sent.cmd.startsWith('sftp_') && sent.cmd !== 'sftp_active_connections')).toEqual(
      [],
    );
  });

  it('on a "confirm" server saves only when the host is typed', async () => {
    const files = { '/srv/a.txt': 'a\n' };
    const { docs, host } = await setup(files, { protection: 'confirm' });
    await opened(docs, '/srv/a.txt');
    docs.setContent('b\n');
    const dialogs = TestBed.inject(DialogService);
    for (const [typed, saved] of [
      ['hh', false],
      [' h ', true],
    ] as const) {
      const saving = docs.save();
      await expect.poll(() => dialogs.state()?.kind).toBe('prompt');
      dialogs.settle(typed);
      expect(await saving).toBe(saved);
      expect(host.callsTo('sftp_write_text')).toHaveLength(saved ? 1 : 0);
    }
    expect(files['/srv/a.txt']).toBe('b\n');
  });

  it('reopening reads an unmodified text again and keeps a modified one; closing a modified one asks', async () => {
    const files = { '/srv/a.txt': 'one\n' };
    const { docs } = await setup(files);
    await opened(docs, '/srv/a.txt');
    files['/srv/a.txt'] = 'two\n';
    docs.openFile('/srv/a.txt', 'a.txt');
    await expect.poll(() => docs.active()?.content).toBe('two\n');
    docs.setContent('mine\n');
    files['/srv/a.txt'] = 'three\n';
    docs.openFile('/srv/a.txt', 'a.txt');
    expect(docs.docs()).toHaveLength(1);
    expect(docs.active()?.content).toBe('mine\n');

    const dialogs = TestBed.inject(DialogService);
    const id = docs.active()!.id;
    const refused = docs.closeDoc(id);
    await expect.poll(() => dialogs.state()?.title).toBe('Fermer « a.txt » sans enregistrer ?');
    dialogs.settle(false);
    expect(await refused).toBe(false);
    const confirmed = docs.closeDoc(id);
    await expect.poll(() => dialogs.state()?.kind).toBe('confirm');
    dialogs.settle(true);
    expect(await confirmed).toBe(true);
    expect(docs.open()).toBe(false);
  });
});

describe('colouring in the preview', () => {
  it('colours a known language at load and on each edit, and saves exactly what was typed', async () => {
    const files = { '/srv/app.ts': 'let a = 1;\n', '/srv/notes': 'let a\n' };
    const { docs, host } = await setup(files);
    await opened(docs, '/srv/app.ts');
    expect(docs.active()).toMatchObject({ language: 'typescript', content: 'let a = 1;\n' });
    expect(docs.active()!.colouring!.lines(0, 1)[0]).toContain('<span class="token keyword">let</span>');
    const typed = 'const s = "<i>&amp;\uE0E9";\n';
    docs.setContent(typed);
    expect(docs.active()!.colouring!.lines(0, 1)[0]).toContain('<span class="token keyword">const</span>');
    expect(docs.active()!.colouring!.lines(0, 1)[0]).toContain('&lt;i>&amp;amp;');
    expect(await docs.save()).toBe(true);
    expect((host.callsTo('sftp_write_text').at(-1)?.args as Record<string, unknown>)['content']).toBe(typed);
    expect(files['/srv/app.ts']).toBe(typed);

    await opened(docs, '/srv/notes');
    expect(docs.active()).toMatchObject({ language: null, colouring: null });
  });

  it('stops colouring a long text for good once it took too long', async () => {
    let step = 0;
    let now = 0;
    const clock = () => (now += step);
    const long = `[${'1,'.repeat(15_000)}1]\n`;
    const files = { '/srv/slow.json': long, '/srv/fast.json': long };
    const { docs } = await setup(files, {}, () => undefined, [{ provide: PREVIEW_CLOCK, useValue: clock }]);
    await opened(docs, '/srv/fast.json');
    expect(docs.active()).toMatchObject({ language: 'json' });
    expect(docs.active()!.colouring).not.toBeNull();

    step = 41;
    await opened(docs, '/srv/slow.json');
    expect(docs.active()).toMatchObject({ language: null, colouring: null, content: long });
    step = 0;
    docs.setContent('{}\n');
    expect(docs.active()).toMatchObject({ language: null, colouring: null, content: '{}\n' });
  });
});

describe('Markdown in the preview', () => {
  it('renders a Markdown file at first, shows its source on demand, and renders nothing too long', async () => {
    const files = { '/srv/README.md': '# Title\n', '/srv/big.md': `# Big\n${'x'.repeat(300_000)}` };
    const { docs } = await setup(files);
    await opened(docs, '/srv/README.md');
    expect(docs.active()).toMatchObject({ isMarkdown: true, markdownView: true, language: 'markdown' });
    expect(docs.renderedMarkdown()).toContain('<h1>Title</h1>');
    docs.openFind();
    docs.setMarkdownView(false);
    expect(docs.renderedMarkdown()).toBeNull();
    docs.openFind();
    expect(docs.findOpen()).toBe(true);
    docs.setMarkdownView(true);
    expect(docs.findOpen()).toBe(false);
    expect(docs.renderedMarkdown()).toContain('<h1>Title</h1>');
    await opened(docs, '/srv/big.md');
    expect(docs.renderedMarkdown()).toBeNull();
  });
});

describe('format on save', () => {
  it.each([
    ['a JSON file, formatted', '/srv/a.json', '{"a":1}', true, '{ "a": 1 }\n', null],
    ['a script, formatted', '/srv/a.mjs', 'let  a=1', true, 'let a = 1;\n', null],
    [
      'a syntax error, saved as typed with the notice',
      '/srv/b.json',
      '{"a":',
      true,
      '{"a":',
      'Enregistré sans formatage',
    ],
    ['a file without formatter, as typed', '/srv/a.txt', 'a  =1', true, 'a  =1', null],
    ['a file with foreign bytes, as typed', '/srv/c.json', '{"a":"\uE0E9"}', true, '{"a":"\uE0E9"}', null],
    ['with the setting off, as typed', '/srv/d.json', '{"a":1}', false, '{"a":1}', null],
  ])('saves %s', async (_what, path, typed, formatOnSave, saved, toast) => {
    const files: Record<string, string> = { [path]: '\uE0E9\n' };
    if (path !== '/srv/c.json') files[path] = 'x\n';
    const { docs } = await setup(files);
    TestBed.inject(SettingsStore).update({ formatOnSave });
    await opened(docs, path);
    docs.setContent(typed);
    expect(await docs.save()).toBe(true);
    expect(files[path]).toBe(saved);
    expect(docs.active()).toMatchObject({ content: saved, original: saved });
    const toasts = TestBed.inject(ToastCenter)
      .toasts()
      .map((each) => each.message);
    if (toast) expect(toasts).toContain(toast);
    else expect(toasts).not.toContain('Enregistré sans formatage');
  });
});

describe('find in the preview', () => {
  it('settles the query, counts, moves with wrap, and closes at the first match on another document', async () => {
    const files = { '/srv/a.txt': 'one two\ntwo\nthree two\n', '/srv/b.txt': 'two\n', '/srv/c.bin': 'x\0' };
    const { docs } = await setup(files);
    await opened(docs, '/srv/c.bin');
    docs.openFind();
    expect(docs.findOpen()).toBe(false);
    await opened(docs, '/srv/a.txt');
    docs.openFind();
    expect(docs.findOpen()).toBe(true);

    vi.useFakeTimers();
    onTestFinished(() => {
      vi.useRealTimers();
    });
    docs.setFindQuery('tw');
    docs.setFindQuery('two');
    vi.advanceTimersByTime(119);
    expect(docs.findNeedle()).toBe('');
    expect(docs.findMatches()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(docs.findNeedle()).toBe('two');
    expect(docs.findMatches().map((match) => match.line)).toEqual([1, 2, 3]);
    expect(docs.currentMatch()).toMatchObject({ start: 4, end: 7 });
    expect(docs.findLayer()).toContain('<mark class="occ occ--now">two</mark>');

    docs.findPrev();
    expect(docs.findIndex()).toBe(2);
    docs.findNext();
    docs.findNext();
    expect(docs.findIndex()).toBe(1);
    // An edit that leaves fewer matches keeps the current one inside them.
    docs.findNext();
    docs.setContent('two\n');
    expect(docs.findIndex()).toBe(0);

    docs.setFindRegex(true);
    docs.setFindQuery('t(');
    vi.advanceTimersByTime(120);
    expect(docs.findInvalid()).toBe(true);
    expect(docs.currentMatch()).toBeNull();
    vi.useRealTimers();

    await opened(docs, '/srv/b.txt');
    expect(docs.findOpen()).toBe(false);
  });

  it('opens set to a search hit’s query, its first match from the hit’s line current', async () => {
    const files = { '/srv/a.txt': 'Two\none\ntwo\nTWO\n' };
    const { docs } = await setup(files);
    await docs.openFileAt('/srv/a.txt', 'a.txt', { line: 2, query: 'two' });
    expect([docs.findOpen(), docs.findQuery(), docs.findNeedle()]).toEqual([true, 'two', 'two']);
    expect(docs.findMatches()).toHaveLength(3);
    expect(docs.currentMatch()).toMatchObject({ line: 3 });

    await docs.openFileAt('/srv/a.txt', 'a.txt', { line: 1, query: 'T.O', regex: true, caseSensitive: true });
    expect([docs.findRegex(), docs.findCase()]).toEqual([true, true]);
    expect(docs.findMatches().map((match) => match.line)).toEqual([4]);
    expect(docs.currentMatch()).toMatchObject({ line: 4 });
  });
});

describe('opening at a line', () => {
  const text = 'alpha\nA.B here\naxb and a.b\nlast A.b\n';
  const at = (start: number, end: number) => text.slice(start, end);
  it.each([
    ['the whole line without a query', { line: 2 }, 2, 'A.B here'],
    ['the literal, case folded, on the line itself', { line: 2, query: 'a.b' }, 2, 'A.B'],
    ['the first match on or after the line', { line: 3, query: 'a.b' }, 3, 'a.b'],
    ['the literal only, with the case kept', { line: 3, query: 'A.b', caseSensitive: true }, 4, 'A.b'],
    ['a regular expression, as the page reads it', { line: 1, query: 'a.b', regex: true }, 2, 'A.B'],
    ['no match below the line: the line', { line: 4, query: 'alpha' }, 4, 'last A.b'],
    ['an invalid expression: the line', { line: 3, query: '(', regex: true }, 3, 'axb and a.b'],
    ['an expression matching nothing but empty text: the line', { line: 1, query: 'z*', regex: true }, 1, 'alpha'],
    ['a line past the end: the last one', { line: 99 }, 5, ''],
  ])('selects %s', (_what, target, line, selected) => {
    const found = lineTarget(text, target);
    expect(found.line).toBe(line);
    expect(at(found.start, found.end)).toBe(selected);
  });

  it('selects once the text is read, and any other opening or switch forgets it', async () => {
    const files = { '/srv/a.txt': 'one\ntwo\nthree two\n', '/srv/b.txt': 'b\n' };
    const { docs } = await setup(files);
    await docs.openFileAt('/srv/a.txt', 'a.txt', { line: 3, query: 'two' });
    expect(docs.active()?.kind).toBe('text');
    const jump = docs.jumpLine();
    expect(jump).toMatchObject({ docId: docs.active()!.id, line: 3, start: 14, end: 17 });

    // The same file again at another line: read again, a fresh stamp.
    files['/srv/a.txt'] = 'x\none\ntwo\n';
    await docs.openFileAt('/srv/a.txt', 'a.txt', { line: 2 });
    expect(docs.jumpLine()).toMatchObject({ line: 2, start: 2, end: 5 });
    expect(docs.jumpLine()!.stamp).toBeGreaterThan(jump!.stamp);

    // An opening that lands after a later one never takes its place.
    const late = docs.openFileAt('/srv/a.txt', 'a.txt', { line: 1 });
    docs.openFile('/srv/b.txt', 'b.txt');
    await late;
    await expect.poll(() => docs.active()?.kind).toBe('text');
    expect(docs.active()?.path).toBe('/srv/b.txt');
    expect(docs.jumpLine()).toBeNull();

    await docs.openFileAt('/srv/b.txt', 'b.txt', { line: 1 });
    docs.activate(docs.docs()[0].id);
    expect(docs.jumpLine()).toBeNull();
  });

  it('selects nothing in a file that is not text', async () => {
    const { docs } = await setup({ '/srv/blob.bin': 'PK\0' });
    await docs.openFileAt('/srv/blob.bin', 'blob.bin', { line: 1, query: 'PK' });
    expect(docs.active()?.kind).toBe('binary');
    expect(docs.jumpLine()).toBeNull();
  });
});
