// The explorer's keyboard shortcuts, registered while the explorer exists. "Target" is the local listing when the
// local pane has the hand, otherwise the focused tab's server listing.
import { DOCUMENT, inject } from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { SettingsStore } from '../../core/settings/settings-store';
import { ToastCenter } from '../../core/toasts/toast-center';
import { TabBarModel } from '../../sessions/tab-bar-model';
import { TabSessions } from '../../sessions/tab-sessions';
import { DockLayout } from '../../workbench/dock/dock-service';
import { panelLabelKey } from '../../workbench/dock/dock-panels';
import { PanelRegistry } from '../../workbench/panel-registry';
import { PaletteService } from '../../workbench/palette/palette-service';
import { FileActions } from '../actions/file-actions';
import { trashAndReselect } from '../actions/trash-items';
import { RemoteTrash } from '../../sessions/remote-trash';
import { SEARCH_SEEDER } from '../../sessions/search-seeder';
import { LocalFiles } from '../local/local-files';
import type { ShortcutEntry } from '../../core/shortcuts/shortcut-registry';
import { TransferQueue } from '../actions/transfer-queue';
import { RemoteTree } from '../tree/remote-tree';
import { TreeActions } from '../tree/tree-actions';
import { ExplorerState } from './explorer-state';
import { PasteRouting } from './paste-routing';

const SELECTION = 'explorer.shortcutGroups.selection';
const NAVIGATE = 'explorer.shortcutGroups.navigate';
const FILES = 'explorer.shortcutGroups.files';
const TRANSFER = 'explorer.shortcutGroups.transfer';
const PANELS = 'workbench.shortcutGroups.panels';
const APPLICATION = 'shortcuts.groups.application';

/** The panels behind mod+1 … mod+9, in order. */
export const NUMBERED_PANELS: readonly string[] = [
  'server',
  'local',
  'tree',
  'preview',
  'transfers',
  'terminal',
  'search',
  'journal',
  'logs',
];

/** What only the page itself can do. */
export interface ExplorerShortcutHooks {
  /** The local pane's filter when it has the hand, else the focused server pane's filter toggle. */
  readonly focusFilter: () => void;
  /** Uploads the local selection to the focused session. */
  readonly uploadLocalSelection: () => void;
}

/** Builds the entries; call in an injection context. */
export function explorerShortcuts(hooks: ExplorerShortcutHooks): ShortcutEntry[] {
  const i18n = inject(I18nService);
  const state = inject(ExplorerState);
  const registry = inject(PanelRegistry);
  /** Only a panel an area provides, when it applies: one still to come would open as nothing. */
  const offered = (panel: string) => registry.applies(panel);
  const local = inject(LocalFiles);
  const actions = inject(FileActions);
  const settings = inject(SettingsStore);
  const dock = inject(DockLayout);
  const tabs = inject(TabSessions);
  const tabBar = inject(TabBarModel);
  const toasts = inject(ToastCenter);
  const palette = inject(PaletteService);
  const document = inject(DOCUMENT);
  // Labels are read when the sheet is drawn, so that they follow the language.
  const t = (key: string) => () => i18n.t(`explorer.page.shortcuts.${key}`);

  const target = () => state.target();
  const localHand = () => state.localHasHand();
  const canWrite = () => localHand() || state.writable();
  const hostFor = () => {
    const remote = state.focusedRemote();
    return !localHand() && remote?.protection() === 'confirm' ? remote.host() : null;
  };
  const deleteSelection = () => {
    const hand = treeHand();
    if (hand) {
      void treeActions.delete(hand.tree, hand.tree.selectedNodes(), hand.scope);
      return;
    }
    const listing = target();
    if (listing) void actions.deleteSelection(listing, hostFor());
  };
  /** Something to delete in the pane that has the hand. */
  const hasPicked = () => (treeHand() ? treePicked().length > 0 : target()?.hasSelection() === true);
  const queue = () => tabs.focused()?.service(TransferQueue) ?? null;
  const treeActions = inject(TreeActions);

  /** The focused tab's tree and its scope while the tree has the hand. */
  const treeHand = () => {
    const tab = tabs.focused();
    const remote = state.focusedRemote();
    const tree = tab?.service(RemoteTree) ?? null;
    if (!state.treeHasHand() || !tab || !remote || !tree) return null;
    return { tree, scope: { local: false as const, tab, remote } };
  };
  const treePicked = () => treeHand()?.tree.selectedNodes() ?? [];
  const routing = inject(PasteRouting);
  const clipboard = () => routing.clipboard();
  const clip = (key: string) => () => i18n.t(`explorer.clipboard.shortcuts.${key}`);
  /** The server's selection can go to the clipboard: only where the connection copies on servers. */
  const serverClippable = () => {
    const remote = state.focusedRemote();
    return remote?.can.serverCopy === true && remote.hasSelection();
  };

  /** The focus is in a terminal, which keeps Tab and Escape for its shell. */
  const inTerminal = () => document.activeElement?.closest('.xterm') != null;
  /** Once the dock has drawn it, the focused tab's element that `selector` names, inside what `holder` names. */
  const focusSoon = (holder: string, selector: string) =>
    requestAnimationFrame(() => {
      const id = tabs.focused()?.id;
      if (id === undefined) return;
      const target = document.querySelector<HTMLElement>(`[${holder}="${CSS.escape(id)}"] ${selector}`);
      target?.focus({ preventScroll: true });
    });

  const entries: ShortcutEntry[] = [
    {
      keys: 'mod+a',
      label: t('selectAll'),
      group: SELECTION,
      when: () => state.connected(),
      run: () => target()?.selectAll(),
    },
    {
      keys: 'escape',
      label: t('clearSelection'),
      group: SELECTION,
      when: () => target()?.hasSelection() === true || clipboard()?.hasContent() === true,
      run: () => {
        target()?.clearSelection();
        clipboard()?.clear();
      },
    },
    {
      keys: 'mod+c',
      label: clip('copy'),
      group: FILES,
      when: () => (localHand() ? local.hasSelection() : state.connected() && serverClippable()),
      run: () => {
        if (localHand()) clipboard()?.copyLocal(local.selectedEntries());
        else clipboard()?.copy(state.focusedRemote()?.selectedEntries() ?? []);
      },
    },
    {
      keys: 'mod+x',
      label: clip('cut'),
      group: FILES,
      when: () => (localHand() ? local.hasSelection() : state.writable() && serverClippable()),
      run: () => {
        if (localHand()) clipboard()?.cutLocal(local.selectedEntries());
        else clipboard()?.cut(state.focusedRemote()?.selectedEntries() ?? []);
      },
    },
    {
      keys: 'mod+v',
      label: clip('paste'),
      group: FILES,
      when: () => (localHand() || state.writable()) && clipboard()?.hasContent() === true,
      run: () => void routing.paste(),
    },
    {
      keys: 'mod+arrowleft',
      label: t('back'),
      group: NAVIGATE,
      when: () => state.connected() && target()?.canGoBack() === true,
      run: () => void target()?.goBack(),
    },
    {
      keys: 'mod+arrowright',
      label: t('forward'),
      group: NAVIGATE,
      when: () => state.connected() && target()?.canGoForward() === true,
      run: () => void target()?.goForward(),
    },
    {
      keys: 'mod+arrowup',
      label: t('up'),
      group: NAVIGATE,
      when: () => state.connected() && target()?.atRoot() === false,
      run: () => void target()?.navigateUp(),
    },
    {
      keys: 'mod+r',
      label: t('refresh'),
      group: NAVIGATE,
      when: () => state.connected(),
      run: () => void target()?.refresh(),
    },
    {
      keys: 'mod+shift+h',
      label: t('hidden'),
      group: NAVIGATE,
      run: () => settings.update({ showHidden: !settings.showHidden() }),
    },
    {
      keys: 'mod+f',
      label: t('filter'),
      group: NAVIGATE,
      when: () => state.connected(),
      run: hooks.focusFilter,
    },
    {
      // The tab's search keeps its query and starts from the displayed folder.
      keys: 'mod+shift+f',
      label: t('deepSearch'),
      group: NAVIGATE,
      when: () => state.connected() && offered('search'),
      run: () => {
        tabs.focused()?.service(SEARCH_SEEDER)?.seed();
        dock.openPanel('search');
        dock.reveal('search');
        dock.focusPanel('search');
      },
    },
    {
      keys: 'mod+shift+g',
      label: t('goToPath'),
      group: NAVIGATE,
      when: () => state.connected(),
      run: () => {
        palette.setQuery('/');
        palette.toggle();
      },
    },
    ...['f2', 'mod+enter'].map<ShortcutEntry>((keys, index) => ({
      keys,
      label: t(index === 0 ? 'rename' : 'renameAlt'),
      group: FILES,
      when: () => canWrite() && (treeHand() ? treePicked().length === 1 : target()?.selectionCount() === 1),
      run: () => {
        const hand = treeHand();
        const picked = treePicked()[0];
        if (hand && picked) {
          void treeActions.rename(hand.tree, picked, hand.scope);
          return;
        }
        const listing = target();
        const entry = listing?.selectedEntries()[0];
        if (listing && entry) void actions.renameEntry(listing, entry);
      },
    })),
    {
      // The local disk has no trash: its selection is deleted with the confirmations. A server's goes to its trash
      // when it keeps one; without, the tree says so and the pane deletes with the confirmations.
      keys: 'mod+backspace backspace delete',
      label: t('trash'),
      group: FILES,
      when: () => (localHand() ? local.hasSelection() : state.writable() && hasPicked()),
      run: () => {
        const trash = tabs.focused()?.service(RemoteTrash) ?? null;
        const available = !localHand() && trash?.available() === true;
        const hand = treeHand();
        if (hand) {
          if (trash && available) void treeActions.trash(hand.tree, hand.tree.selectedNodes(), trash);
          else toasts.info(i18n.t('explorer.page.noTrash'));
          return;
        }
        const remote = state.focusedRemote();
        if (trash && available && remote) {
          const items = remote
            .selectedEntries()
            .map((entry) => ({ name: entry.name, path: remote.pathTo(entry.name) }));
          void trashAndReselect(remote, trash, items);
          return;
        }
        deleteSelection();
      },
    },
    {
      keys: 'mod+shift+backspace',
      label: t('delete'),
      group: FILES,
      when: () => canWrite() && hasPicked(),
      run: deleteSelection,
    },
    {
      keys: 'mod+shift+n',
      label: t('newFolder'),
      group: FILES,
      when: canWrite,
      run: () => {
        const listing = target();
        const title = i18n.t(localHand() ? 'explorer.page.newLocalFolder' : 'explorer.page.newRemoteFolder');
        if (listing) void actions.createDirIn(listing, title);
      },
    },
    {
      keys: 'mod+d',
      label: t('download'),
      group: TRANSFER,
      when: () =>
        state
          .focusedRemote()
          ?.selectedEntries()
          .some((entry) => !entry.isDir) === true,
      run: () => {
        const remote = state.focusedRemote();
        if (remote) void actions.downloadSelection(remote);
      },
    },
    {
      keys: 'mod+u',
      label: t('upload'),
      group: TRANSFER,
      when: () => state.writable() && local.hasSelection(),
      run: hooks.uploadLocalSelection,
    },
    {
      keys: 'mod+.',
      label: t('cancelTransfers'),
      group: TRANSFER,
      when: () => (queue()?.activeCount() ?? 0) > 0,
      run: () => queue()?.cancelAll(),
    },
    {
      keys: 'mod+`',
      label: t('openTerminal'),
      group: PANELS,
      when: () => state.connected() && offered('terminal'),
      run: () => {
        dock.openPanel('terminal');
        dock.reveal('terminal');
        dock.focusPanel('terminal');
        focusSoon('data-session-terminal', '.xterm-helper-textarea');
      },
    },
    {
      // The one way out of the terminal by keys: Tab and Escape belong to the shell.
      keys: 'shift+escape',
      label: t('leaveTerminal'),
      group: PANELS,
      evenWhileTyping: true,
      when: inTerminal,
      run: () => {
        state.paneScope.set('server');
        dock.focusPanel('server');
        focusSoon('data-session-pane', '[data-testid="server-list"]');
      },
    },
    ...dock.edgeShortcuts((key) => i18n.t(key)),
    {
      keys: 'mod+w',
      label: t('closeTab'),
      group: APPLICATION,
      when: () => state.connected(),
      run: () => {
        const focused = tabs.focused();
        if (focused) void tabBar.closeSession(focused.id);
      },
    },
    ...NUMBERED_PANELS.map<ShortcutEntry>((panel, index) => ({
      keys: `mod+${index + 1}`,
      label: () => i18n.t('explorer.page.shortcuts.panel', { name: i18n.t(panelLabelKey(panel)) }),
      group: PANELS,
      when: () => state.connected() && offered(panel),
      run: () => {
        dock.openPanel(panel);
        dock.reveal(panel);
        dock.focusPanel(panel);
        state.paneScope.set(panel === 'local' ? 'local' : 'server');
      },
    })),
  ];
  return entries;
}
