// What the open menu's keys and pointer do: the typed filter, the highlighted row, the open submenu and its
// highlighted row.
import { computed, signal } from '@angular/core';
import { hasChildren, isSelectable, menuRows, type MenuItem, type MenuRow } from './menu-item';

function step(rows: readonly MenuItem[], from: number, direction: 1 | -1): number {
  const count = rows.length;
  if (count === 0) return -1;
  let index = from;
  for (let tried = 0; tried < count; tried++) {
    index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
    if (isSelectable(rows[index])) return index;
  }
  return -1;
}

export class MenuCursor {
  readonly query = signal('');
  /** The highlighted row, -1 for none. */
  readonly active = signal(-1);
  /** The row whose submenu is open, -1 for none. */
  readonly openIndex = signal(-1);
  readonly subActive = signal(-1);

  readonly rows = computed<MenuRow[]>(() => menuRows(this.items(), this.query()));
  readonly submenu = computed<readonly MenuItem[]>(() => {
    const index = this.openIndex();
    if (index < 0 || this.query() !== '') return [];
    return this.rows()[index]?.item.children ?? [];
  });

  constructor(
    private readonly items: () => readonly MenuItem[],
    private readonly close: () => void,
  ) {}

  reset(): void {
    this.query.set('');
    this.active.set(-1);
    this.openIndex.set(-1);
    this.subActive.set(-1);
  }

  /** A click, or Enter on the highlighted row. */
  choose(index: number): void {
    const item = this.rows()[index]?.item;
    if (!item || item.divider) return;
    if (hasChildren(item) && this.query() === '') {
      this.openIndex.update((open) => (open === index ? -1 : index));
      this.subActive.set(-1);
      return;
    }
    this.#run(item);
  }

  chooseChild(index: number): void {
    const item = this.submenu()[index];
    if (item && !item.divider) this.#run(item);
  }

  hover(index: number): void {
    this.active.set(index);
    const item = this.rows()[index]?.item;
    if (item && hasChildren(item) && this.query() === '') {
      this.openIndex.set(index);
    } else {
      this.openIndex.set(-1);
      this.subActive.set(-1);
    }
  }

  hoverChild(index: number): void {
    this.subActive.set(index);
  }

  /** True when the key was the menu's; such keys go no further. */
  key(event: KeyboardEvent): boolean {
    const submenuOpen = this.submenu().length > 0;
    switch (event.key) {
      case 'Escape':
        if (submenuOpen) this.#closeSubmenu();
        else if (this.query() !== '') this.#setQuery('');
        else this.close();
        return true;
      case 'ArrowDown':
      case 'ArrowUp': {
        const direction = event.key === 'ArrowDown' ? 1 : -1;
        if (submenuOpen) this.subActive.set(step(this.submenu(), this.subActive(), direction));
        else
          this.active.set(
            step(
              this.rows().map((row) => row.item),
              this.active(),
              direction,
            ),
          );
        return true;
      }
      case 'ArrowRight': {
        const item = this.rows()[this.active()]?.item;
        if (item && hasChildren(item) && this.query() === '') {
          this.openIndex.set(this.active());
          this.subActive.set(step(item.children ?? [], -1, 1));
        }
        return true;
      }
      case 'ArrowLeft':
        this.#closeSubmenu();
        return true;
      case 'Enter':
        if (submenuOpen && this.subActive() >= 0) this.chooseChild(this.subActive());
        else if (this.active() >= 0) this.choose(this.active());
        return true;
      case 'Backspace':
        this.#setQuery(this.query().slice(0, -1));
        return true;
    }
    if ([...event.key].length !== 1 || event.ctrlKey || event.metaKey || event.altKey) return false;
    if (event.key === ' ' && this.query() === '') return false;
    this.#setQuery(this.query() + event.key);
    return true;
  }

  #setQuery(query: string): void {
    this.query.set(query);
    this.#closeSubmenu();
    this.active.set(
      query === ''
        ? -1
        : step(
            this.rows().map((row) => row.item),
            -1,
            1,
          ),
    );
  }

  #closeSubmenu(): void {
    this.openIndex.set(-1);
    this.subActive.set(-1);
  }

  #run(item: MenuItem): void {
    if (item.disabled) return;
    this.close();
    item.action?.();
  }
}
