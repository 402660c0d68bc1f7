// The look's palette commands: one per theme choice and one per accent offered. Call in an injection context.
import { inject } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { PALETTE_RANK, type PaletteSource } from '../workbench/palette/palette-commands';
import { THEME_CHOICES } from './accents';
import { ThemeService } from './theme-service';

export function lookCommands(): PaletteSource {
  const i18n = inject(I18nService);
  const themes = inject(ThemeService);
  const t = (key: string, params?: Record<string, unknown>) => i18n.t(`look.${key}`, params);
  return {
    rank: PALETTE_RANK.look,
    commands: () => [
      ...THEME_CHOICES.map((choice) => ({
        id: `theme:${choice.value}`,
        category: 'commandes' as const,
        label: t('commands.theme', { name: t(`themes.${choice.value}`) }),
        keywords: t('commands.themeKeywords'),
        icon: choice.icon,
        hint: t('commands.hint'),
        run: () => themes.select(choice.value),
      })),
      // Hidden accents stay out of the palette, even unlocked: they are found, not listed.
      ...themes
        .visibleAccents()
        .filter((accent) => !accent.hidden)
        .map((accent) => ({
          id: `accent:${accent.value}`,
          category: 'commandes' as const,
          label: t('commands.accent', { name: accent.label }),
          keywords: t('commands.accentKeywords'),
          icon: 'palette',
          hint: t('commands.hint'),
          run: () => themes.selectAccent(accent.value),
        })),
    ],
  };
}
