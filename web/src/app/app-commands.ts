// The window root's own palette commands. Call in an injection context.
import { inject } from '@angular/core';
import { I18nService } from './core/i18n/i18n.service';
import { SettingsStore } from './core/settings/settings-store';
import { TabSessions } from './sessions/tab-sessions';
import { TornelView } from './workbench/dock/tornel-view';
import { WhatsNewService } from './core/whats-new/whats-new.service';
import { PALETTE_RANK, type PaletteSource } from './workbench/palette/palette-commands';

export function appCommands(): PaletteSource {
  const i18n = inject(I18nService);
  const settings = inject(SettingsStore);
  const tabs = inject(TabSessions);
  const tornel = inject(TornelView);
  const whatsNew = inject(WhatsNewService);
  return {
    rank: PALETTE_RANK.app,
    commands: () => [
      // Offered as its shortcut is: once a session is settled.
      ...(tabs.sessions().some((session) => session.settled())
        ? [
            {
              id: 'tornel',
              category: 'commandes' as const,
              label: i18n.t('palette.commands.tornel.label'),
              keywords: i18n.t('palette.commands.tornel.keywords'),
              icon: 'clock',
              hint: i18n.t('palette.hints.app'),
              run: () => tornel.toggle(),
            },
          ]
        : []),
      {
        id: 'whats-new',
        category: 'commandes',
        label: i18n.t('palette.commands.whatsNew.label'),
        keywords: i18n.t('palette.commands.whatsNew.keywords'),
        icon: 'sparkles',
        hint: i18n.t('palette.hints.application'),
        run: () => whatsNew.show(),
      },
      {
        id: 'settings',
        category: 'commandes',
        label: i18n.t('palette.commands.settings.label'),
        keywords: i18n.t('palette.commands.settings.keywords'),
        icon: 'settings',
        hint: i18n.t('palette.hints.app'),
        run: () => settings.openPanel(),
      },
    ],
  };
}
