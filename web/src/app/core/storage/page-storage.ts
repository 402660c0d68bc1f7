// Local storage as every service uses it: reads never throw, and a write that fails (a full quota, storage switched
// off) is reported through `lastFailure` instead of an exception in the middle of a service's update. The words for
// the user come from whoever shows the report (StorageFailureToast): this service needs neither the dictionary nor
// the settings that choose it, which themselves are stored here.
import { Injectable, signal } from '@angular/core';

/** The keys whose writes failed together, in one turn of the page. */
export interface StorageFailure {
  readonly keys: readonly string[];
}

@Injectable({ providedIn: 'root' })
export class PageStorage {
  readonly #lastFailure = signal<StorageFailure | null>(null);
  #batchOpen = false;

  /** The latest failed writes; a new object for each report. */
  readonly lastFailure = this.#lastFailure.asReadonly();

  /** The stored text, or null when absent or unreadable. */
  read(key: string): string | null {
    try {
      return globalThis.localStorage?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  /** Stores the text; false (and a report) when the browser refused it. */
  write(key: string, value: string): boolean {
    try {
      localStorage.setItem(key, value);
      return true;
    } catch (error) {
      this.#failed(key, error);
      return false;
    }
  }

  remove(key: string): void {
    try {
      localStorage.removeItem(key);
    } catch {
      // Nothing to lose: the key stays as it was.
    }
  }

  #failed(key: string, error: unknown): void {
    console.warn(`stockage local : « ${key} » non enregistré`, error);
    const earlier = this.#batchOpen ? (this.#lastFailure()?.keys ?? []) : [];
    if (earlier.includes(key)) return;
    this.#lastFailure.set({ keys: [...earlier, key] });
    if (this.#batchOpen) return;
    // Failures of the same turn make one report; the batch closes once the turn is over.
    this.#batchOpen = true;
    queueMicrotask(() => (this.#batchOpen = false));
  }
}
