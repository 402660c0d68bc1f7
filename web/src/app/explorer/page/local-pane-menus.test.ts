import { EnvironmentInjector, createEnvironmentInjector } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { TAB_SESSION_ID } from '../../core/session-scope';
import type { ListingEntry } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { TabSessions } from '../../sessions/tab-sessions';
import { installFakeHost } from '../../../testing/fake-host';
import { ClipboardBridge, type Clip } from '../actions/clipboard-bridge';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import type { MenuItem } from '../../core/context-menu/menu-item';
import { LocalFiles } from '../local/local-files';
import { TransferQueue } from '../actions/transfer-queue';
import { LocalPaneMenus } from './local-pane-menus';
import { PasteRouting } from './paste-routing';

const FILES: ListingEntry[] = [
  { name: 'docs', isDir: true, size: 0 },
  { name: 'a.txt', isDir: false, size: 3 },
  { name: 'b.txt', isDir: false, size: 4 },
];

async function setup(clip: Clip | null): Promise<{ clipboard: ClipboardBridge; menus: LocalPaneMenus }> {
  installFakeHost((cmd) => {
    if (cmd === 'clip_get') return clip;
    if (cmd === 'local_list_dir') return FILES.map((entry) => ({ name: entry.name, is_dir: entry.isDir, size: 0 }));
    return cmd === 'sftp_active_connections' ? [] : null;
  });
  const tab = TestBed.inject(TabSessions).ensure();
  const injector = createEnvironmentInjector(
    [RemoteSession, TransferQueue, ClipboardBridge, { provide: TAB_SESSION_ID, useValue: tab.id }],
    TestBed.inject(EnvironmentInjector),
  );
  // Tab scopes are not children of the test module: their timers would outlive it.
  onTestFinished(() => injector.destroy());
  tab.attach(injector.get(RemoteSession), injector);
  const clipboard = injector.get(ClipboardBridge);
  await expect.poll(() => clipboard.clipped()).toEqual(clip);
  await TestBed.inject(LocalFiles).listDir('/home/ana');
  return { clipboard, menus: TestBed.inject(LocalPaneMenus) };
}

const hooks = { upload: () => {}, send: () => {} };
const event = () => new MouseEvent('contextmenu', { clientX: 10, clientY: 10 });

function shown(): { labels: string[]; items: readonly MenuItem[] } {
  const items = TestBed.inject(ContextMenuService).state()!.items;
  return { items, labels: items.map((item) => (item.divider ? '—' : item.label)) };
}

const clip = (mode: 'copy' | 'cut', connectionId: string, count: number): Clip => ({
  mode,
  connectionId,
  host: 'h',
  fromDir: '/tmp',
  entries: Array.from({ length: count }, (_, index) => ({ name: `f${index}`, isDir: false })),
});

afterEach(() => sessionStorage.clear());

describe('local pane menus and the clipboard', () => {
  it.each<[string, Clip, string]>([
    ['a local copy', clip('copy', 'disk://local', 2), 'Coller ici (2)'],
    ['a local cut', clip('cut', 'disk://local', 3), 'Déplacer ici (3)'],
    ['a server clip', clip('copy', 'u@h:22#1', 1), 'Télécharger ici (1)'],
  ])(
    'the paste entry for %s reads as it does and runs the routing into the local folder',
    async (_case, given, label) => {
      const { menus } = await setup(given);
      const paste = vi.spyOn(TestBed.inject(PasteRouting), 'paste').mockResolvedValue();
      menus.openAreaMenu(event());
      const { labels, items } = shown();
      expect(labels.slice(0, 2)).toEqual([label, '—']);
      items[0].action!();
      expect(paste).toHaveBeenCalledWith(true);
    },
  );

  it('puts one entry or the selection in the clipboard, with the count for several', async () => {
    const { menus, clipboard } = await setup(null);
    // No paste entry, and no leading divider, while the clipboard is empty.
    menus.openAreaMenu(event());
    expect(shown().labels[0]).toBe('Ancrer ce dossier au démarrage');

    menus.openEntryMenu(event(), FILES[1], hooks);
    // Not connected: no upload entry, and no divider left in its place.
    expect(shown().labels.slice(0, 2)).toEqual(['Copier', 'Couper']);
    const cut = vi.spyOn(clipboard, 'cutLocal');
    shown().items[1].action!();
    expect(cut).toHaveBeenCalledWith([FILES[1]], '/home/ana');

    const local = TestBed.inject(LocalFiles);
    local.selectNames(['a.txt', 'docs']);
    menus.openEntryMenu(event(), local.selectedEntries()[0], hooks);
    const labels = shown().labels;
    expect(labels).toContain('Copier (2)');
    expect(labels).toContain('Couper (2)');
  });
});
