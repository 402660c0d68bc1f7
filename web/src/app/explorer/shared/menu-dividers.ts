// Menus built from entries that may each be left out: the separators between them must not stay behind.
import type { MenuItem } from '../../core/context-menu/menu-item';

/** No divider first, last, or next to another: entries that are left out must not leave their separator behind. */
export function tidyDividers(items: readonly MenuItem[]): MenuItem[] {
  const tidy: MenuItem[] = [];
  for (const item of items) {
    if (item.divider && (tidy.length === 0 || tidy[tidy.length - 1].divider)) continue;
    tidy.push(item);
  }
  while (tidy.length > 0 && tidy[tidy.length - 1].divider) tidy.pop();
  return tidy;
}
