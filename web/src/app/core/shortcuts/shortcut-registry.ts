// Every keyboard shortcut of the window in one list: screens register theirs while they exist, the root's key
// handler hands each key press here, and the first matching entry runs. The sheet lists the same entries.
import { DOCUMENT, Injectable, computed, inject, signal } from '@angular/core';
import { chordsOf, isModalOpen, isTyping, keySymbols } from '../root-shortcuts';
import { ContextMenuService } from '../context-menu/context-menu.service';

export interface ShortcutEntry {
  /** One or more chords separated by spaces, such as "mod+shift+n" or "mod+backspace backspace delete". */
  readonly keys: string;
  /** The text shown in the sheet, read each time it is drawn so that it follows the language. */
  readonly label: () => string;
  /** The dictionary key of the group. */
  readonly group: string;
  readonly run: () => void;
  /** The entry is skipped while this is false. */
  readonly when?: () => boolean;
  /** Also while the focus is in a text field or the terminal. */
  readonly evenWhileTyping?: boolean;
  /** Also while a modal is open. */
  readonly evenWithOverlay?: boolean;
}

export interface ShortcutGroup {
  readonly group: string;
  readonly items: readonly ShortcutEntry[];
}

/** The sheet's group order; groups not listed come after these. */
export const SHORTCUT_GROUP_ORDER: readonly string[] = [
  'explorer.shortcutGroups.selection',
  'explorer.shortcutGroups.navigate',
  'explorer.shortcutGroups.files',
  'explorer.shortcutGroups.transfer',
  'workbench.shortcutGroups.panels',
  'shortcuts.groups.application',
];

/** The first chord as one text, the way menus and panels show a key hint: "Ctrl⇧N". */
export function keyText(keys: string): string {
  return keySymbols(keys).join('');
}

/** Whether one of the entry's chords is one the event stands for. */
export function matchesEntry(event: KeyboardEvent, keys: string): boolean {
  const wanted = keys.split(' ').filter((chord) => chord !== '');
  return chordsOf(event).some((chord) => wanted.includes(chord));
}

interface Batch {
  readonly entries: readonly ShortcutEntry[];
  readonly active: () => boolean;
}

const always = () => true;

@Injectable({ providedIn: 'root' })
export class ShortcutRegistry {
  readonly #document = inject(DOCUMENT);
  readonly #menu = inject(ContextMenuService);
  readonly #batches = signal<readonly Batch[]>([]);
  readonly #listOpen = signal(false);

  /** In registration order, only those of batches in force. */
  readonly entries = computed(() => this.#batches().flatMap((batch) => (batch.active() ? batch.entries : [])));
  /** The shortcut sheet is shown. */
  readonly listOpen = this.#listOpen.asReadonly();

  readonly grouped = computed<ShortcutGroup[]>(() => {
    const byGroup = new Map<string, ShortcutEntry[]>();
    for (const entry of this.entries()) byGroup.set(entry.group, [...(byGroup.get(entry.group) ?? []), entry]);
    const rank = (group: string) => {
      const index = SHORTCUT_GROUP_ORDER.indexOf(group);
      return index < 0 ? SHORTCUT_GROUP_ORDER.length : index;
    };
    // Array sort is stable: unlisted groups keep the order they were first registered in.
    return [...byGroup.entries()].sort(([a], [b]) => rank(a) - rank(b)).map(([group, items]) => ({ group, items }));
  });

  /**
   * Adds the entries after those already there, in force (listed and heard) while `active` holds: a screen kept
   * alive while hidden passes whether it is shown. The function returned removes exactly these again.
   */
  register(entries: readonly ShortcutEntry[], active: () => boolean = always): () => void {
    const batch: Batch = { entries: [...entries], active };
    this.#batches.update((list) => [...list, batch]);
    return () => this.#batches.update((list) => list.filter((other) => other !== batch));
  }

  /** Runs the first entry the key press matches; true when one ran. */
  handle(event: KeyboardEvent): boolean {
    const entry = this.#match(event);
    if (!entry) return false;
    event.preventDefault();
    entry.run();
    return true;
  }

  /**
   * Whether `handle` would run an entry for the key press: the terminal hands such a press on to the page
   * instead of sending it to the shell.
   */
  wants(event: KeyboardEvent): boolean {
    return this.#match(event) !== null;
  }

  #match(event: KeyboardEvent): ShortcutEntry | null {
    if (this.#menu.state() !== null) return null;
    const chords = chordsOf(event);
    if (chords.length === 0) return null;
    const typing = isTyping(event);
    const modal = isModalOpen(this.#document);
    for (const entry of this.entries()) {
      if (!entry.keys.split(' ').some((chord) => chords.includes(chord))) continue;
      if (typing && !entry.evenWhileTyping) continue;
      if (modal && !entry.evenWithOverlay) continue;
      if (entry.when && !entry.when()) continue;
      return entry;
    }
    return null;
  }

  openList(): void {
    this.#listOpen.set(true);
  }

  closeList(): void {
    this.#listOpen.set(false);
  }

  toggleList(): void {
    this.#listOpen.update((open) => !open);
  }
}
