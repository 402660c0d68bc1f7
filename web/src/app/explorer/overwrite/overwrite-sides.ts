// The usual pairs of sides of an overwrite question: an upload (the default), a paste and a download.
import type { I18nService } from '../../core/i18n/i18n.service';
import type { OverwriteSides } from './overwrite-service';

const SIDES = 'explorer.panes.overwrite.sides';

export function uploadSides(i18n: I18nService): OverwriteSides {
  return {
    target: i18n.t(`${SIDES}.uploadTarget`),
    source: i18n.t(`${SIDES}.uploadSource`),
    targetIcon: 'server',
    sourceIcon: 'monitor',
  };
}

export function pasteSides(i18n: I18nService): OverwriteSides {
  return {
    target: i18n.t(`${SIDES}.pasteTarget`),
    source: i18n.t(`${SIDES}.pasteSource`),
    targetIcon: 'folder',
    sourceIcon: 'copy',
    targetColumn: i18n.t(`${SIDES}.pasteTargetColumn`),
    sourceColumn: i18n.t(`${SIDES}.pasteSourceColumn`),
  };
}

export function downloadSides(i18n: I18nService): OverwriteSides {
  return {
    target: i18n.t(`${SIDES}.downloadTarget`),
    source: i18n.t(`${SIDES}.downloadSource`),
    targetIcon: 'monitor',
    sourceIcon: 'server',
    targetColumn: i18n.t(`${SIDES}.downloadTargetColumn`),
    sourceColumn: i18n.t(`${SIDES}.downloadSourceColumn`),
  };
}
