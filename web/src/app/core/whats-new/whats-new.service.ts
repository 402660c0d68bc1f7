// What's new: the release notes in the interface's language, and the sheet shown once per new version in the main
// window. The English words are their own chunk, loaded the first time the interface speaks English.
import { Injectable, computed, effect, inject, signal } from '@angular/core';
import { AppVersion } from '../app-version';
import { I18nService } from '../i18n/i18n.service';
import { PageStorage } from '../storage/page-storage';
import {
  RELEASE_NOTES,
  type NoteKind,
  type ReleaseEntry,
  type ReleaseNote,
  type ReleaseOverlay,
} from './release-notes';

export const SEEN_VERSION_KEY = 'velmar:seen-version';

export type VersionBadge = 'installed' | 'afterUpdate' | null;

/** Each entry with an overlay takes its English words; notes without a counterpart stay French. */
export function mergeOverlay(
  entries: readonly ReleaseEntry[],
  overlay: Readonly<Record<string, ReleaseOverlay>>,
): ReleaseEntry[] {
  return entries.map((entry) => {
    const english = overlay[entry.version];
    if (!english) return entry;
    return {
      ...entry,
      title: english.title ?? entry.title,
      before: english.before ?? entry.before,
      next: english.next ?? entry.next,
      notes: entry.notes.map((note, index) => {
        const words = english.notes[index];
        return words ? { ...note, text: words.text, how: words.how ?? note.how } : note;
      }),
    };
  });
}

/** Dot-separated parts compared as numbers, missing parts counting as 0. */
export function compareVersions(a: string, b: string): number {
  const left = a.split('.').map(Number);
  const right = b.split('.').map(Number);
  for (let index = 0; index < Math.max(left.length, right.length); index++) {
    const difference = (left[index] || 0) - (right[index] || 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}

export function versionBadge(version: string, highlighted: string | null): VersionBadge {
  if (highlighted === null) return null;
  if (version === highlighted) return 'installed';
  return compareVersions(version, highlighted) > 0 ? 'afterUpdate' : null;
}

const KIND_ORDER: readonly NoteKind[] = ['new', 'better', 'fixed'];

export interface NoteGroup {
  kind: NoteKind;
  count: number;
  notes: readonly ReleaseNote[];
}

/** The featured entry's notes by kind, in the order new, better, fixed; empty kinds left out. */
export function groupNotes(notes: readonly ReleaseNote[]): NoteGroup[] {
  return KIND_ORDER.map((kind) => {
    const ofKind = notes.filter((note) => note.kind === kind);
    return { kind, count: ofKind.length, notes: ofKind };
  }).filter((group) => group.count > 0);
}

/** The set with the item added, or taken out when it was there: a row or a hint unfolding and folding. */
export function toggledIn<T>(set: ReadonlySet<T>, item: T): ReadonlySet<T> {
  const next = new Set(set);
  if (!next.delete(item)) next.add(item);
  return next;
}

@Injectable({ providedIn: 'root' })
export class WhatsNewService {
  readonly #i18n = inject(I18nService);
  readonly #version = inject(AppVersion);
  readonly #storage = inject(PageStorage);
  readonly #open = signal(false);
  readonly #english = signal<Readonly<Record<string, ReleaseOverlay>> | null>(null);
  readonly #highlighted = signal<string | null>(null);
  #englishLoad: Promise<void> | null = null;

  readonly open = this.#open.asReadonly();
  readonly english = this.#english.asReadonly();
  readonly highlighted = this.#highlighted.asReadonly();
  readonly entries = computed<readonly ReleaseEntry[]>(() => {
    const overlay = this.#english();
    return this.#i18n.lang() === 'en' && overlay ? mergeOverlay(RELEASE_NOTES, overlay) : RELEASE_NOTES;
  });

  constructor() {
    effect(() => {
      if (this.#i18n.lang() === 'en') void this.#loadEnglish();
    });
  }

  /** Opens the sheet on the given version, else on the running one. */
  show(version?: string): void {
    this.#highlighted.set(version ?? this.#current());
    this.#open.set(true);
  }

  close(): void {
    this.#open.set(false);
    this.#remember();
  }

  /** The main window's root calls this once the version is known: the sheet opens once per new version. */
  showIfUpdated(): void {
    const current = this.#current();
    const seen = this.#storage.read(SEEN_VERSION_KEY);
    if (current === null || current === seen) return;
    // A first start is no update: nothing changed for this user, and the sheet would stand before the connect page.
    if (seen !== null && RELEASE_NOTES.some((entry) => entry.version === current)) this.show(current);
    else this.#remember();
  }

  #current(): string | null {
    const version = this.#version.current();
    return version === '' || version === '…' || version === '?' ? null : version;
  }

  #remember(): void {
    const current = this.#current();
    if (current !== null) this.#storage.write(SEEN_VERSION_KEY, current);
  }

  #loadEnglish(): Promise<void> {
    this.#englishLoad ??= import('./release-notes.en').then(
      ({ RELEASE_NOTES_EN }) => this.#english.set(RELEASE_NOTES_EN),
      // The French notes stay; a later switch tries again.
      () => void (this.#englishLoad = null),
    );
    return this.#englishLoad;
  }
}
