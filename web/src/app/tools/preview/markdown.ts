// The Markdown renderer of the preview, loaded on first need and kept, and the links its view hands to the system.
import { Injectable } from '@angular/core';
import { call } from '../../core/commands';

/** No rendering above this many characters: the source stays readable. */
export const MARKDOWN_MAX_CHARS = 300_000;

export type MarkdownRender = (source: string) => string;

let loading: Promise<MarkdownRender> | null = null;

export function loadMarkdown(): Promise<MarkdownRender> {
  loading ??= import('./markdown-engine').then(
    (module) => module.renderMarkdown,
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** Links a click may hand to the system: the web and mail, nothing else. */
export function opensOutside(href: string): boolean {
  return /^(?:https?:\/\/|mailto:)/i.test(href.trim());
}

@Injectable({ providedIn: 'root' })
export class MarkdownLinks {
  /** Opens a web or mail link with the system's program; any other link is left alone. */
  open(href: string): void {
    if (opensOutside(href)) void call('plugin:opener|open_url', { url: href.trim() }).catch(() => undefined);
  }
}
