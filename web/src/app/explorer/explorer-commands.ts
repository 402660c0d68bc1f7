// The explorer's palette commands, as it registers them with the workbench: the focused tab's own actions, the
// entries of the folder shown in the palette, and the go-to of a typed absolute path. Call in an injection context.
import { inject } from '@angular/core';
import { childPath } from '../core/child-path';
import { DialogService } from '../core/dialogs/dialog-service';
import { I18nService } from '../core/i18n/i18n.service';
import { ActivityJournal } from '../core/journal/activity-journal';
import { parentOf } from '../sessions/directory-listing';
import { LeaveConfirmation } from '../sessions/leave-confirmation';
import { PREVIEW_OPENER } from '../sessions/preview-opener';
import { ProfileStore } from '../sessions/profile-store';
import type { RemoteSession } from '../sessions/remote-session';
import { TabSessions } from '../sessions/tab-sessions';
import { DockLayout } from '../workbench/dock/dock-service';
import { PanelRegistry } from '../workbench/panel-registry';
import type { PaletteCommand } from '../workbench/palette/palette-command';
import { PALETTE_RANK, type PaletteSource } from '../workbench/palette/palette-commands';
import { PaletteService } from '../workbench/palette/palette-service';

/** A folder name the prompt may create: no separator, not "." or "..". */
export function isFolderName(name: string): boolean {
  return name !== '' && name !== '.' && name !== '..' && !/[/\\]/.test(name);
}

export function explorerCommands(): PaletteSource[] {
  const tabs = inject(TabSessions);
  const palette = inject(PaletteService);
  const i18n = inject(I18nService);
  const dialogs = inject(DialogService);
  const profiles = inject(ProfileStore);
  const dock = inject(DockLayout);
  const panels = inject(PanelRegistry);
  const leave = inject(LeaveConfirmation);
  const journal = inject(ActivityJournal);
  const t = (key: string, params?: Record<string, unknown>) => i18n.t(`palette.${key}`, params);
  const hint = (key: string) => t(`hints.${key}`);
  const remote = (): RemoteSession | null => {
    const tab = tabs.focused();
    return tab?.connected() ? tab.remote() : null;
  };

  const openPanel = (id: string) => () => dock.openPanel(id);

  const askFolder = async (session: RemoteSession) => {
    const answer = await dialogs.prompt({
      title: t('commands.mkdir.title'),
      placeholder: t('commands.mkdir.placeholder'),
      confirmLabel: t('commands.mkdir.confirm'),
    });
    const name = answer?.trim() ?? '';
    if (isFolderName(name)) await session.mkdir(name);
  };

  const tabCommands = (): PaletteCommand[] => {
    const session = remote();
    if (!session) return [];
    const here = session.currentPath();
    const command = (
      id: string,
      key: string,
      icon: string,
      hintKey: string,
      run: () => void,
      detail?: string,
    ): PaletteCommand => ({
      id,
      category: 'commandes',
      label: t(`commands.${key}.label`),
      keywords: t(`commands.${key}.keywords`),
      icon,
      hint: hint(hintKey),
      run,
      ...(detail === undefined ? {} : { detail }),
    });
    const list: PaletteCommand[] = [
      command('refresh', 'refresh', 'refresh-cw', 'navigation', () => void session.refresh()),
      command('up', 'up', 'arrow-up', 'navigation', () => void session.navigateUp()),
    ];
    if (session.protection() !== 'readonly') {
      list.push(command('mkdir', 'mkdir', 'folder-plus', 'action', () => void askFolder(session)));
    }
    const profileId = session.profileId();
    if (profileId !== null) {
      const anchor = profiles.anchorOf(profileId);
      if (anchor !== here) {
        list.push(
          command(
            'anchor:set',
            'anchorSet',
            'bookmark',
            'profile',
            () => void profiles.setAnchor(profileId, here),
            here,
          ),
        );
      }
      if (anchor !== null) {
        list.push(
          command(
            'anchor:clear',
            'anchorClear',
            'bookmark',
            'profile',
            () => void profiles.setAnchor(profileId, null),
            anchor,
          ),
        );
      }
    }
    // Only panels an area provides and that apply to the tab: one still to come would open as nothing.
    if (panels.applies('terminal'))
      list.push(command('panel:terminal', 'terminal', 'terminal', 'panel', openPanel('terminal')));
    if (panels.applies('transfers')) {
      list.push(command('panel:transfers', 'transfers', 'arrow-down-up', 'panel', openPanel('transfers')));
    }
    if (panels.applies('journal'))
      list.push(command('panel:journal', 'journal', 'info', 'panel', openPanel('journal')));
    list.push(
      command('disconnect', 'disconnect', 'log-out', 'session', () => {
        void leave.confirmLeave(session).then((ok) => (ok ? session.disconnect() : undefined));
      }),
    );
    return list;
  };

  const listInTab = (session: RemoteSession, path: string) => void session.listDir(path);

  const fileCommands = (): PaletteCommand[] => {
    const session = remote();
    if (!session) return [];
    const folder = palette.browsedFolder();
    const list: PaletteCommand[] = [];
    if (palette.browsingElsewhere()) {
      const parent = parentOf(folder);
      list.push({
        id: 'browse:up',
        category: 'fichiers',
        label: '..',
        detail: parent,
        icon: 'arrow-up',
        hint: hint('up'),
        keepOpen: true,
        run: () => (parent === session.currentPath() ? palette.resetBrowse() : palette.browseInto(parent)),
      });
    }
    const onlyFolders = palette.hasOption('dossiers');
    for (const entry of palette.browsedEntries()) {
      if (onlyFolders && !entry.isDir) continue;
      const path = childPath(folder, entry.name);
      list.push(
        entry.isDir
          ? {
              id: `file:${entry.name}`,
              category: 'fichiers',
              label: entry.name,
              detail: folder,
              icon: 'folder',
              hint: hint('open'),
              keepOpen: true,
              run: () => palette.browseInto(path),
              commit: () => listInTab(session, path),
              commitHint: hint('goThere'),
            }
          : {
              id: `file:${entry.name}`,
              category: 'fichiers',
              label: entry.name,
              detail: folder,
              icon: 'file',
              hint: hint('preview'),
              run: () => {
                const opener = tabs.focused()?.service(PREVIEW_OPENER);
                if (!opener) return;
                opener.openFile(path, entry.name);
                dock.openPanel('preview');
              },
            },
      );
    }
    return list;
  };

  const browseCommands = (): PaletteCommand[] => {
    const session = remote();
    if (!session || !palette.browsingElsewhere()) return [];
    const folder = palette.browsedFolder();
    return [
      {
        id: 'browse:goto',
        category: 'chemins',
        label: t('commands.showFolder.label'),
        keywords: t('commands.showFolder.keywords'),
        detail: folder,
        icon: 'folder-open',
        hint: hint('navigation'),
        run: () => listInTab(session, folder),
      },
    ];
  };

  const goto = (path: string): PaletteCommand | null => {
    const session = remote();
    if (!session) return null;
    return {
      id: `goto:${path}`,
      category: 'chemins',
      label: t('commands.goto', { path }),
      icon: 'folder-open',
      hint: hint('navigation'),
      run: () =>
        void session.listDir(path).then((ok) => {
          if (!ok) journal.log('error', 'remote', path, t('commands.notFound'), false, session.sessionId);
        }),
    };
  };

  return [
    { rank: PALETTE_RANK.tab, commands: tabCommands, goto },
    { rank: PALETTE_RANK.files, commands: fileCommands },
    { rank: PALETTE_RANK.browse, commands: browseCommands },
  ];
}
