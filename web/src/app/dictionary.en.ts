// The window's English dictionary, key for key the French one; loaded as its own chunk the first time it is needed.
import type { SameShape } from './core/i18n/dictionary';
import { coreEn } from './core/i18n/en';
import { explorerEn } from './explorer/explorer.en';
import { sessionsEn } from './sessions/sessions.en';
import { toolsEn } from './tools/tools.en';
import { gitEn } from './tools/git/git.en';
import { tornelEn } from './tornel/tornel.en';
import { lookEn } from './look/look.en';
import { modulesEn } from './modules/modules.en';
import { paletteEn } from './workbench/palette/palette.en';
import { workbenchEn } from './workbench/workbench.en';
import type { FrenchDictionary } from './dictionary.fr';

export const en: SameShape<FrenchDictionary> = {
  ...coreEn,
  ...sessionsEn,
  workbench: workbenchEn,
  explorer: explorerEn,
  tools: toolsEn,
  git: gitEn,
  tornel: tornelEn,
  palette: paletteEn,
  look: lookEn,
  modules: modulesEn,
};
