// What an icon picker offers for a search: its own short list, or the catalogue's matches once it is loaded.

export const MAX_ICON_MATCHES = 48;

export function iconMatches(
  search: string,
  starters: readonly string[],
  catalogue: readonly string[] | null,
): readonly string[] {
  const wanted = search.trim().toLowerCase();
  if (wanted === '') return starters;
  const pool = catalogue ?? starters;
  const found: string[] = [];
  for (const name of pool) {
    if (!name.includes(wanted)) continue;
    found.push(name);
    if (found.length === MAX_ICON_MATCHES) break;
  }
  return found;
}
