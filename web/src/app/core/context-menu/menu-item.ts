// What a view hands to the context menu, and the rows the menu shows for a typed filter.

export interface MenuItem {
  readonly label: string;
  readonly icon?: string;
  /** Shown at the right, a key for one. */
  readonly hint?: string;
  readonly danger?: boolean;
  readonly disabled?: boolean;
  /** The row's tooltip. */
  readonly title?: string;
  /** A separator line; its label is empty. */
  readonly divider?: boolean;
  /** A submenu, one level deep. */
  readonly children?: readonly MenuItem[];
  /** Absent for items with children. */
  readonly action?: () => void;
}

export interface MenuHeader {
  readonly icon?: string;
  readonly title: string;
  /** A second line: a path, a count. */
  readonly detail?: string;
}

export interface MenuRow {
  readonly item: MenuItem;
  /** The text shown: a matching child reads "Parent ›" before its own label. */
  readonly prefix: string | null;
}

/** Accents and case do not count when filtering: "é" finds "e" and the other way round. */
export function foldText(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

export function hasChildren(item: MenuItem): boolean {
  return (item.children?.length ?? 0) > 0;
}

export function isSelectable(item: MenuItem): boolean {
  return !item.divider && !item.disabled;
}

/** The items as given without a query; with one, every item and child whose label holds it, dividers left out. */
export function menuRows(items: readonly MenuItem[], query: string): MenuRow[] {
  if (query === '') return items.map((item) => ({ item, prefix: null }));
  const wanted = foldText(query);
  const rows: MenuRow[] = [];
  for (const item of items) {
    if (item.divider) continue;
    if (foldText(item.label).includes(wanted)) rows.push({ item, prefix: null });
    for (const child of item.children ?? []) {
      if (!child.divider && foldText(child.label).includes(wanted))
        rows.push({ item: child, prefix: `${item.label} ›` });
    }
  }
  return rows;
}
