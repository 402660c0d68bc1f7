// The window's French dictionary: the core's texts, then each floor's and area's own sections. Tornel brings its own
// section with its chunk (`tornel/tornel-texts.ts`), the git area and the tools panels theirs with theirs
// (`tools/tools-texts.ts`); they are part of the dictionary's shape all the same.
import type { DictionaryTree } from './core/i18n/dictionary';
import { coreFr } from './core/i18n/fr';
import { explorerFr } from './explorer/explorer.fr';
import { sessionsFr } from './sessions/sessions.fr';
import { toolsFr } from './tools/tools.fr';
import type { toolsPanelsFr } from './tools/tools-panels.fr';
import type { gitFr } from './tools/git/git.fr';
import type { tornelFr } from './tornel/tornel.fr';
import { lookFr } from './look/look.fr';
import { modulesFr } from './modules/modules.fr';
import { paletteFr } from './workbench/palette/palette.fr';
import { workbenchFr } from './workbench/workbench.fr';

export const fr = {
  ...coreFr,
  ...sessionsFr,
  workbench: workbenchFr,
  explorer: explorerFr,
  tools: toolsFr,
  palette: paletteFr,
  look: lookFr,
  modules: modulesFr,
} as const satisfies DictionaryTree;

export type FrenchDictionary = typeof fr & {
  readonly tornel: typeof tornelFr;
  readonly git: typeof gitFr;
  readonly tools: typeof toolsPanelsFr;
};
