import { describe, expect, it } from 'vitest';
import { modulesEn } from './modules.en';
import { modulesFr } from './modules.fr';
import { shownDescription } from './module-description';

const MONITOR = {
  id: 'com.velmar.moniteur',
  description: 'Disque, mémoire, charge et processus du serveur, relevés pendant la session.',
};
const english = (key: string) =>
  key === 'modules.settings.monitorDescription' ? modulesEn.settings.monitorDescription : key;

describe('shownDescription', () => {
  it('gives the shipped monitor its description in the window language, and every other module its own', () => {
    expect(shownDescription(MONITOR, english)).toBe(modulesEn.settings.monitorDescription);
    expect(modulesEn.settings.monitorDescription).not.toMatch(/[àéèù]|mémoire|relevés/);
    expect(modulesFr.settings.monitorDescription).toBe(MONITOR.description);
    expect(shownDescription({ ...MONITOR, description: 'Mon moniteur à moi' }, english)).toBe('Mon moniteur à moi');
    expect(shownDescription({ id: 'com.exemple.compteur', description: MONITOR.description }, english)).toBe(
      MONITOR.description,
    );
    expect(shownDescription({ id: 'com.exemple.compteur', description: null }, english)).toBeNull();
  });

  it('promises no isolation the permissions do not give, and says what local:read reaches', () => {
    for (const intro of [modulesFr.settings.intro, modulesEn.settings.intro]) {
      expect(intro).not.toMatch(/isolé|isolated/);
      expect(intro).toMatch(/local:read/);
      expect(intro).toMatch(/SSH/);
    }
  });
});
