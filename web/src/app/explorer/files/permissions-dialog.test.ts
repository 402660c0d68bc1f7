import { Injector } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { I18nService } from '../../core/i18n/i18n.service';
import { ActivityJournal } from '../../core/journal/activity-journal';
import { TAB_SESSION_ID } from '../../core/session-scope';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { ListingEntry } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost, type FakeHost } from '../../../testing/fake-host';
import { PermissionsDialog } from './permissions-dialog';
import { PermissionsState } from './permissions-state';

const SCRIPT: ListingEntry = { name: 'run.sh', isDir: false, size: 10, mode: 0o100644, owner: 'ana', group: 'www' };
const FOLDER: ListingEntry = { name: 'site', isDir: true, size: 0, mode: 0o42755 };
const MISSING = 'VELMAR_ERR:chmod\u001f/srv/run.sh : No such file: No such file';

interface Setup {
  host: FakeHost;
  fixture: ComponentFixture<PermissionsDialog>;
  state: PermissionsState;
  page: HTMLElement;
}

/** A connected tab whose chmod answers through `chmod`, with the dialog drawn. */
async function setup(chmod: (args: Record<string, unknown>) => unknown = () => null): Promise<Setup> {
  const host = installFakeHost((cmd, args) => {
    if (cmd === 'sftp_active_connections') return [];
    if (cmd === 'sftp_connect') return 'u@h:22#1';
    if (cmd === 'sftp_list_dir') return [];
    if (cmd === 'sftp_chmod') return chmod(args);
    throw `unexpected ${cmd}`;
  });
  TestBed.configureTestingModule({ providers: [RemoteSession, { provide: TAB_SESSION_ID, useValue: 's1' }] });
  const remote = TestBed.inject(RemoteSession);
  await remote.connect({ host: 'h', port: 22, user: 'u', authMethod: 'password', password: 'pw', anchor: '/srv' });
  const state = new PermissionsState();
  TestBed.inject(TabSessions)
    .create()
    .attach(
      remote,
      Injector.create({
        providers: [{ provide: PermissionsState, useValue: state }],
        parent: TestBed.inject(Injector),
      }),
    );
  const fixture = TestBed.createComponent(PermissionsDialog);
  await fixture.whenStable();
  return { host, fixture, state, page: fixture.nativeElement as HTMLElement };
}

const byTestId = (page: HTMLElement, id: string) => page.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const text = (page: HTMLElement, id: string) => byTestId(page, id)?.textContent?.trim();
const applyButton = (page: HTMLElement) => byTestId(page, 'permissions-apply')!.querySelector('button')!;

async function click(fixture: ComponentFixture<unknown>, element: HTMLElement): Promise<void> {
  element.click();
  await fixture.whenStable();
}

async function submit(fixture: ComponentFixture<unknown>, page: HTMLElement): Promise<void> {
  page.querySelector('form')!.dispatchEvent(new Event('submit', { cancelable: true }));
  await fixture.whenStable();
}

afterEach(() => sessionStorage.clear());

describe('PermissionsDialog', () => {
  it('shows the focused tab’s entry and applies a preset with that tab’s session', async () => {
    const { host, fixture, state, page } = await setup();
    expect(byTestId(page, 'permissions-dialog')).toBeNull();

    state.open(SCRIPT, '/srv/run.sh');
    await fixture.whenStable();
    expect(page.textContent).toContain('/srv/run.sh');
    expect(page.querySelector('.owner')?.textContent).toBe('ana · www');
    expect(text(page, 'permissions-octal')).toBe('644');
    expect(text(page, 'permissions-symbolic')).toBe('-rw-r--r--');
    expect(byTestId(page, 'permissions-preset-644')?.getAttribute('aria-pressed')).toBe('true');
    expect(byTestId(page, 'permissions-group-write')?.getAttribute('aria-label')).toBe('Groupe : Écrire');
    expect(byTestId(page, 'permissions-recursive')).toBeNull();
    expect(applyButton(page).disabled).toBe(true);

    await click(fixture, byTestId(page, 'permissions-preset-755')!);
    expect(text(page, 'permissions-symbolic')).toBe('-rwxr-xr-x');
    expect(applyButton(page).disabled).toBe(false);
    await submit(fixture, page);

    await expect.poll(() => state.state()).toBeNull();
    expect(host.callsTo('sftp_chmod').map((call) => call.args)).toEqual([
      { connectionId: 'u@h:22#1', path: '/srv/run.sh', mode: '755', recursive: false },
    ]);
    const [entry] = TestBed.inject(ActivityJournal).entries();
    expect(entry).toMatchObject({
      kind: 'rename',
      scope: 'remote',
      target: '/srv/run.sh',
      detail: 'permissions 755',
      ok: true,
      session: 's1',
    });
    expect(TestBed.inject(ToastCenter).toasts()[0]).toMatchObject({
      kind: 'success',
      message: 'Permissions 755',
      detail: 'run.sh',
    });
    await expect.poll(() => host.callsTo('sftp_list_dir').length).toBe(2);
  });

  it('keeps the special bits, applies to a folder’s content when asked, and starts over at each opening', async () => {
    const { host, fixture, state, page } = await setup();
    state.open(FOLDER, '/srv/site');
    await fixture.whenStable();
    expect(text(page, 'permissions-octal')).toBe('2755');
    expect(text(page, 'permissions-symbolic')).toBe('drwxr-xr-x');

    await click(fixture, byTestId(page, 'permissions-others-read')!);
    expect(text(page, 'permissions-octal')).toBe('2751');
    const recursive = byTestId(page, 'permissions-recursive')!.querySelector('button')!;
    expect(recursive.getAttribute('aria-label')).toBe('Appliquer récursivement');
    await click(fixture, recursive);
    expect(page.textContent).toContain('les fichiers deviendront exécutables');

    state.close();
    await fixture.whenStable();
    state.open(FOLDER, '/srv/site');
    await fixture.whenStable();
    expect(text(page, 'permissions-octal')).toBe('2755');
    expect(byTestId(page, 'permissions-recursive')!.querySelector('button')!.getAttribute('aria-checked')).toBe(
      'false',
    );

    await click(fixture, byTestId(page, 'permissions-owner-write')!);
    await click(fixture, byTestId(page, 'permissions-recursive')!.querySelector('button')!);
    // Enter on a toggle applies rather than flipping the toggle again.
    const toggle = byTestId(page, 'permissions-group-read')!;
    const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    toggle.dispatchEvent(enter);
    expect(enter.defaultPrevented).toBe(true);
    await expect.poll(() => state.state()).toBeNull();
    expect(host.callsTo('sftp_chmod').map((call) => call.args)).toEqual([
      { connectionId: 'u@h:22#1', path: '/srv/site', mode: '2555', recursive: true },
    ]);
    expect(TestBed.inject(ActivityJournal).entries()[0].detail).toBe('permissions 2555 (récursif)');
  });

  it('shows a failure inside the dialog and stays open; a second apply while one runs is ignored', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { host, fixture, state, page } = await setup(async () => {
      await gate;
      throw MISSING;
    });
    state.open({ ...SCRIPT, owner: undefined, group: undefined }, '/srv/run.sh');
    await fixture.whenStable();
    expect(page.querySelector('.owner')?.textContent).toBe('propriétaire inconnu');

    await click(fixture, byTestId(page, 'permissions-preset-600')!);
    await submit(fixture, page);
    await submit(fixture, page);
    release();

    await expect
      .poll(() => byTestId(page, 'permissions-error')?.textContent?.trim())
      .toBe(TestBed.inject(I18nService).errorText(MISSING));
    expect(host.callsTo('sftp_chmod')).toHaveLength(1);
    expect(state.state()).not.toBeNull();
    expect(TestBed.inject(ToastCenter).toasts()).toEqual([]);
    expect(text(page, 'permissions-octal')).toBe('600');
  });
});
