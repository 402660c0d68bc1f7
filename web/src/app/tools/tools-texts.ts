// The tools panels' French texts and the git area's come with their chunks, not with the window's first code; each
// of their entry points adds them first thing (adding them again does nothing).
import { inject } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { gitFr } from './git/git.fr';
import { toolsPanelsFr } from './tools-panels.fr';

/** The preview's, the trash panel's and the search's texts, under `tools`. */
export function addToolsTexts(): void {
  const i18n = inject(I18nService);
  for (const [name, tree] of Object.entries(toolsPanelsFr)) i18n.addFrench(`tools.${name}`, tree);
}

/** The watcher's, the chip's, the git menu's and the git panel's texts, under `git`. */
export function addGitTexts(): void {
  inject(I18nService).addFrench('git', gitFr);
}
