// The window root's own shortcuts, registered first so that for the same chord they win while their condition holds.
import { DOCUMENT, inject } from '@angular/core';
import { isModalOpen } from './core/root-shortcuts';
import { openWindow } from './core/window';
import { I18nService } from './core/i18n/i18n.service';
import { SettingsStore } from './core/settings/settings-store';
import { ShortcutRegistry, type ShortcutEntry } from './core/shortcuts/shortcut-registry';
import { TabBarModel } from './sessions/tab-bar-model';
import { TabSessions } from './sessions/tab-sessions';
import { PaletteService } from './workbench/palette/palette-service';
import { TornelView } from './workbench/dock/tornel-view';
import { WhatsNewService } from './core/whats-new/whats-new.service';

const APPLICATION = 'shortcuts.groups.application';

/** Builds the entries; call in an injection context. */
export function appShortcuts(): ShortcutEntry[] {
  const i18n = inject(I18nService);
  const registry = inject(ShortcutRegistry);
  const settings = inject(SettingsStore);
  const tabs = inject(TabSessions);
  const tabBar = inject(TabBarModel);
  const palette = inject(PaletteService);
  const document = inject(DOCUMENT);
  const tornel = inject(TornelView);
  const whatsNew = inject(WhatsNewService);
  const t = (key: string) => () => i18n.t(`explorer.page.shortcuts.${key}`);
  const severalTabs = () => tabs.sessions().length > 1;
  return [
    {
      keys: 'mod+/',
      label: t('sheet'),
      group: APPLICATION,
      evenWithOverlay: true,
      run: () => registry.toggleList(),
    },
    // Typing in the palette's own field closes it again; over another dialog it stays shut.
    {
      keys: 'mod+k',
      label: () => i18n.t('palette.label'),
      group: APPLICATION,
      evenWhileTyping: true,
      evenWithOverlay: true,
      when: () => palette.available() && (palette.open() || !isModalOpen(document)),
      run: () => palette.toggle(),
    },
    {
      keys: 'mod+shift+d',
      label: () => i18n.t('shortcuts.toggleTornel'),
      group: APPLICATION,
      when: () => tabs.sessions().some((session) => session.settled()),
      run: () => tornel.toggle(),
    },
    {
      keys: 'mod+shift+w',
      label: () => i18n.t('shortcuts.whatsNew'),
      group: APPLICATION,
      run: () => whatsNew.show(),
    },
    { keys: 'mod+,', label: () => i18n.t('shortcuts.settings'), group: APPLICATION, run: () => settings.openPanel() },
    {
      keys: 'mod+n',
      label: t('newWindow'),
      group: APPLICATION,
      run: () => void openWindow().catch(() => {}),
    },
    // The window's own tab keys work while typing too.
    {
      keys: 'mod+t',
      label: t('newTab'),
      group: APPLICATION,
      evenWhileTyping: true,
      run: () => void tabBar.openTab(),
    },
    {
      keys: 'mod+alt+arrowright',
      label: t('nextTab'),
      group: APPLICATION,
      evenWhileTyping: true,
      when: severalTabs,
      run: () => tabBar.next(),
    },
    {
      keys: 'mod+alt+arrowleft',
      label: t('previousTab'),
      group: APPLICATION,
      evenWhileTyping: true,
      when: severalTabs,
      run: () => tabBar.previous(),
    },
    {
      keys: 'mod+w',
      label: () => i18n.t('shortcuts.closeTab'),
      group: APPLICATION,
      evenWhileTyping: true,
      when: () => tabs.focused()?.settled() === false,
      run: () => {
        const focused = tabs.focused();
        if (focused) void tabBar.closeSession(focused.id);
      },
    },
  ];
}
