import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { describe, expect, it, onTestFinished, vi } from 'vitest';
import { installFakeHost } from '../../../testing/fake-host';
import { waitForState } from '../../../testing/wait-for-state';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { ConnectRequest } from '../../sessions/connect-request';
import type { RawEntry } from '../../sessions/directory-listing';
import { FILE_HANDOFF, type FileHandoff } from '../../sessions/file-handoff';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { fileAge } from './file-age';
import { zoomIn, zoomOut } from './image-zoom';
import { PreviewDocs } from './preview-docs';
import { PreviewPanel } from './preview-panel';

const NOW = Date.UTC(2026, 11, 16, 12, 0, 0);
const seconds = NOW / 1000;

describe('the age of a previewed file', () => {
  it.each([
    [seconds - 59, { key: 'ageNow', n: 0 }],
    [seconds + 300, { key: 'ageNow', n: 0 }],
    [seconds - 60, { key: 'ageMinutes', n: 1 }],
    [seconds - 3599, { key: 'ageMinutes', n: 59 }],
    [seconds - 3600, { key: 'ageHours', n: 1 }],
    [seconds - 86_399, { key: 'ageHours', n: 23 }],
    [seconds - 86_400, { key: 'ageYesterday', n: 1 }],
    [seconds - 2 * 86_400, { key: 'ageDays', n: 2 }],
    [seconds - 29 * 86_400 - 5, { key: 'ageDays', n: 29 }],
  ])('reads %s seconds as %o', (mtime, expected) => {
    expect(fileAge(mtime, NOW)).toEqual(expected);
  });

  it('gives the local date from 30 days on', () => {
    const then = new Date(2026, 9, 3, 12, 0, 0);
    expect(fileAge(then.getTime() / 1000, then.getTime() + 30 * 86_400_000)).toEqual({ date: '03/10/26' });
  });
});

describe('the image zoom steps', () => {
  it.each([
    ['in from fitted', zoomIn('fit'), 1.25],
    ['out from fitted', zoomOut('fit'), 0.8],
    ['in, at most 8', zoomIn(7), 8],
    ['out, at least 0.1', zoomOut(0.11), 0.1],
    ['in twice', zoomIn(zoomIn(1)), 1.5625],
  ])('zooms %s', (_what, zoom, expected) => {
    expect(zoom).toBeCloseTo(expected, 10);
  });
});

interface Setup {
  docs: PreviewDocs;
  handoff: { download: ReturnType<typeof vi.fn>; copyPath: ReturnType<typeof vi.fn> };
  fixture: ComponentFixture<PreviewPanel>;
  element: HTMLElement;
}

interface ServerSide {
  /** The files' modification time (Unix seconds). */
  readonly mtime?: number;
  /** The entries the server lists in the tab's folder, /srv. */
  readonly listing?: RawEntry[];
  readonly request?: Partial<ConnectRequest>;
}

/** A connected tab whose server holds the files, its preview panel drawn, and its hand-off recorded. */
async function setup(
  files: Record<string, string>,
  { mtime = Math.floor(Date.now() / 1000) - 2 * 3600, listing = [], request = {} }: ServerSide = {},
): Promise<Setup> {
  installFakeHost((cmd, args) => {
    const path = String(args['path']);
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'ftp_connect') return 'ftp://u@h:21#1';
    // Both protocols' back ends answer the same file commands under their own prefix.
    const op = cmd.replace(/^s?ftp_/, '');
    if (op === 'list_dir') return path === '/srv' ? listing : [];
    if (op === 'stat') return { exists: true, isDir: false, size: files[path].length, mtime };
    if (op === 'read_text') return files[path];
    if (cmd === 'sftp_read_base64') return 'iVBORw0K';
    return null;
  });
  const handoff = { download: vi.fn(async () => true), copyPath: vi.fn(async () => undefined) };
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [
      RemoteSession,
      PreviewDocs,
      { provide: FILE_HANDOFF, useValue: handoff satisfies FileHandoff },
      { provide: TAB_SESSION_ID, useValue: tab.id },
    ],
    TestBed.inject(EnvironmentInjector),
  );
  onTestFinished(() => injector.destroy());
  const remote = injector.get(RemoteSession);
  tab.attach(remote, injector);
  await remote.connect({ host: 'h', port: 22, user: 'u', anchor: '/srv', ...request });
  const fixture = TestBed.createComponent(PreviewPanel);
  onTestFinished(() => fixture.destroy());
  return { docs: injector.get(PreviewDocs), handoff, fixture, element: fixture.nativeElement as HTMLElement };
}

async function shown(fixture: ComponentFixture<PreviewPanel>, docs: PreviewDocs, path: string, kind: string): Promise<void> {
  docs.openFile(path, path.slice(path.lastIndexOf('/') + 1));
  await waitForState(() => expect(docs.active()?.kind).toBe(kind));
  await fixture.whenStable();
}

const testId = (element: HTMLElement, id: string) => element.querySelector<HTMLElement>(`[data-testid="${id}"]`);

describe('the preview header and notice hand the file to the explorer', () => {
  it('downloads the shown file and copies its path with the explorer’s actions, and tells its age', async () => {
    const { docs, handoff, fixture, element } = await setup({ '/srv/app/main.ts': 'let a = 1;\n' });
    await shown(fixture, docs, '/srv/app/main.ts', 'text');
    expect(testId(element, 'preview-age')?.textContent?.trim()).toBe('il y a 2 h');
    testId(element, 'preview-download')!.click();
    expect(handoff.download).toHaveBeenCalledWith('/srv/app/main.ts', 'main.ts', 11);
    testId(element, 'preview-copy-path')!.click();
    expect(handoff.copyPath).toHaveBeenCalledWith('/srv/app/main.ts');
  });

  it('offers the download beside the binary notice', async () => {
    const { docs, handoff, fixture, element } = await setup({ '/srv/core.bin': 'ab\0cd' });
    await shown(fixture, docs, '/srv/core.bin', 'binary');
    expect(testId(element, 'preview-binary')?.textContent).toContain('Fichier binaire');
    testId(element, 'preview-binary-download')!.click();
    expect(handoff.download).toHaveBeenCalledWith('/srv/core.bin', 'core.bin', 5);
  });

  it('has no age for a file without a modification time', async () => {
    const { docs, fixture, element } = await setup({ '/srv/a.txt': 'x' }, { mtime: 0 });
    await shown(fixture, docs, '/srv/a.txt', 'text');
    expect(testId(element, 'preview-age')).toBeNull();
  });
});

describe('the permission bits in the preview header', () => {
  const listed = (name: string, mode?: number): RawEntry => ({
    name,
    is_dir: false,
    size: 1,
    mtime: 7,
    ...(mode !== undefined && { mode }),
  });
  const FTP = { protocol: 'ftp', port: 21 } as const;

  it.each<[string, RawEntry[], Partial<ConnectRequest>, string, string | null, string | null]>([
    ['a listed file', [listed('a.txt', 0o640)], {}, '/srv/a.txt', '640', 'Permissions : rw-r-----'],
    ['set-id bits: four digits', [listed('a.txt', 0o4755)], {}, '/srv/a.txt', '4755', 'Permissions : rwxr-xr-x'],
    ['no bits at all', [listed('a.txt', 0)], {}, '/srv/a.txt', '000', 'Permissions : ---------'],
    ['an entry listed without a mode', [listed('a.txt')], {}, '/srv/a.txt', null, null],
    ['a file outside the listed folder', [listed('a.txt', 0o640)], {}, '/etc/a.txt', null, null],
    ['an FTP file, bits listed', [listed('a.txt', 0o600)], FTP, '/srv/a.txt', '600', 'Permissions : rw-------'],
    ['an FTP file not listed: its stat tells none', [], FTP, '/srv/a.txt', null, null],
  ])('%s', async (_case, listing, request, path, text, title) => {
    const { docs, fixture, element } = await setup({ [path]: 'x\n' }, { listing, request });
    await shown(fixture, docs, path, 'text');
    const mode = testId(element, 'preview-mode');
    expect(mode?.textContent?.trim() ?? null).toBe(text);
    expect(mode?.getAttribute('title') ?? null).toBe(title);
  });

  it('takes the bits of a listing seen since, when the file is opened again', async () => {
    const listing = [listed('a.txt', 0o644)];
    const { docs, fixture, element } = await setup({ '/srv/a.txt': 'x\n' }, { listing });
    await shown(fixture, docs, '/srv/a.txt', 'text');
    expect(testId(element, 'preview-mode')?.textContent?.trim()).toBe('644');
    listing[0] = listed('a.txt', 0o600);
    await TestBed.inject(TabSessions).focused()!.remote()!.refresh();
    await shown(fixture, docs, '/srv/a.txt', 'text');
    expect(testId(element, 'preview-mode')?.textContent?.trim()).toBe('600');
  });
});

describe('the image view', () => {
  it('zooms by steps from fitted, shows the natural size, and fits again on another document', async () => {
    const { docs, fixture, element } = await setup({ '/srv/logo.png': 'x', '/srv/b.png': 'y' });
    await shown(fixture, docs, '/srv/logo.png', 'image');
    const image = testId(element, 'preview-image') as HTMLImageElement;
    Object.defineProperty(image, 'naturalWidth', { value: 200 });
    Object.defineProperty(image, 'naturalHeight', { value: 80 });
    image.dispatchEvent(new Event('load'));
    await fixture.whenStable();
    const label = () => testId(element, 'preview-zoom-label')!.textContent?.trim();
    const width = () => (testId(element, 'preview-image') as HTMLImageElement).style.width;
    expect(testId(element, 'preview-image-size')?.textContent?.trim()).toBe('200 × 80');
    expect([label(), width(), image.classList.contains('fit')]).toEqual(['ajusté', '', true]);

    const press = async (id: string) => {
      testId(element, id)!.click();
      await fixture.whenStable();
    };
    await press('preview-zoom-in');
    expect([label(), width(), image.classList.contains('fit')]).toEqual(['125 %', '250px', false]);
    await press('preview-zoom-out');
    await press('preview-zoom-out');
    expect([label(), width()]).toEqual(['80 %', '160px']);
    await press('preview-zoom-label');
    expect([label(), width()]).toEqual(['100 %', '200px']);
    await press('preview-zoom-fit');
    expect(label()).toBe('ajusté');

    await press('preview-zoom-in');
    await shown(fixture, docs, '/srv/b.png', 'image');
    expect(label()).toBe('ajusté');
    expect(testId(element, 'preview-image-size')).toBeNull();
  });
});

describe('the colour layer while typing', () => {
  it('draws the typed line’s colours with the key, and the render after it leaves them as drawn', async () => {
    const { docs, fixture, element } = await setup({ '/srv/a.ts': 'let a = 1;\nf(a);\n' });
    await shown(fixture, docs, '/srv/a.ts', 'text');
    const layer = testId(element, 'preview-colour')!;
    await waitForState(() => expect(layer.querySelector('.keyword')?.textContent).toBe('let'));
    const editor = testId(element, 'preview-editor') as HTMLTextAreaElement;
    editor.value = 'const a = 1;\nf(a);\n';
    editor.dispatchEvent(new Event('input'));
    // No render has run yet: the input itself drew the layer.
    const drawn = layer.querySelector('.keyword');
    expect(drawn?.textContent).toBe('const');
    await fixture.whenStable();
    expect(layer.querySelector('.keyword')).toBe(drawn);
    expect(layer.textContent).toBe('const a = 1;\nf(a);\n');
  });
});
