// A module's description as the settings show it. A module's author writes its own in its manifest; the monitor is
// ours, shipped with its manifest in French, so the page gives its description in the window's language.

/** The monitor's manifest, as the program writes it into the modules folder. */
const MONITOR_ID = 'com.velmar.moniteur';
const MONITOR_DESCRIPTION = 'Disque, mémoire, charge et processus du serveur, relevés pendant la session.';

/** The description to show: the dictionary's for the shipped monitor (a copy the user edited keeps its own). */
export function shownDescription(
  item: { id: string; description: string | null },
  translate: (key: string) => string,
): string | null {
  if (item.id === MONITOR_ID && item.description === MONITOR_DESCRIPTION)
    return translate('modules.settings.monitorDescription');
  return item.description;
}
