// Pure rules of the tab bar: where a dragged tab (or a whole pair) lands, and how repeated titles are numbered.

/**
 * The tab order after moving `id` (with its pair partner when it belongs to the pair) before the session that was
 * at `index` in the full list; null when nothing changes.
 */
export function reorderTabs(
  ids: readonly string[],
  pair: readonly [string, string] | null,
  id: string,
  index: number,
): string[] | null {
  if (!ids.includes(id)) return null;
  const group = pair && pair.includes(id) ? ids.filter((known) => pair.includes(known)) : [id];
  const others = ids.filter((known) => !group.includes(known));
  const before = ids.slice(0, Math.max(0, index)).filter((known) => group.includes(known)).length;
  const at = Math.min(others.length, Math.max(0, index - before));
  if (group.length === 1 && ids.indexOf(id) === at) return null;
  const next = [...others.slice(0, at), ...group, ...others.slice(at)];
  return next.every((known, position) => known === ids[position]) ? null : next;
}

/** Titles held by one session are kept; repeated ones become "{title} (1)", "{title} (2)", … in tab order. */
export function numberedTitles(titles: readonly { id: string; title: string }[]): Map<string, string> {
  const counts = new Map<string, number>();
  for (const { title } of titles) counts.set(title, (counts.get(title) ?? 0) + 1);
  const seen = new Map<string, number>();
  const shown = new Map<string, string>();
  for (const { id, title } of titles) {
    if ((counts.get(title) ?? 0) < 2) {
      shown.set(id, title);
      continue;
    }
    const rank = (seen.get(title) ?? 0) + 1;
    seen.set(title, rank);
    shown.set(id, `${title} (${rank})`);
  }
  return shown;
}

/** Tones 1 to 4 repeat along the session numbers; an id without a number gets tone 1. */
export function toneOf(sessionId: string): number {
  const n = Number.parseInt(sessionId.replace(/^s/, ''), 10);
  return Number.isFinite(n) && n >= 1 ? ((n - 1) % 4) + 1 : 1;
}
