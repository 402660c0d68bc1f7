// What the configuration export takes from the areas above the core: this window's explorer dock and the saved
// profiles. The profiles are read again from the back end, so the file holds the list as it is now; a list that
// cannot be read fails the export instead of writing none.
import { inject, type Provider } from '@angular/core';
import { EXPORT_SOURCES, type ExportSources } from './core/settings/settings-exporter';
import type { Profile } from './sessions/profile';
import { ProfileStore } from './sessions/profile-store';
import { DockLayout } from './workbench/dock/dock-service';
import { AppearanceService } from './look/appearance-service';
import { CustomThemeService } from './look/custom-theme-service';
import { ThemeService } from './look/theme-service';

/** A profile as it may leave the machine: script variables keep their names, never their values. */
export function exportedProfile(profile: Profile): Profile {
  if (!profile.scriptEnv) return profile;
  return {
    ...profile,
    scriptEnv: profile.scriptEnv.map((entry) => ({
      ...entry,
      vars: entry.vars.map((variable) => ({ name: variable.name, value: '' })),
    })),
  };
}

export function provideExportSources(): Provider {
  return {
    provide: EXPORT_SOURCES,
    useFactory: (): ExportSources => {
      const profiles = inject(ProfileStore);
      const dock = inject(DockLayout);
      const themes = inject(ThemeService);
      const appearance = inject(AppearanceService);
      const custom = inject(CustomThemeService);
      return {
        appearance: () => ({
          theme: themes.theme(),
          accent: themes.accent(),
          ...appearance.appearance(),
          themeSurMesure: custom.custom(),
        }),
        layout: () => dock.tree(),
        profiles: async () => {
          await profiles.load();
          const error = profiles.error();
          if (error !== null) throw error;
          return profiles.profiles().map(exportedProfile);
        },
      };
    },
  };
}
