// The module author's guide: the Markdown asset shipped with the interface, fetched once from the page's own files
// and shown in a dialog opened from the settings' modules tab.
import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  Injectable,
  effect,
  inject,
  signal,
  viewChild,
} from '@angular/core';
import { Button } from '../core/forms/button';
import { Modal } from '../core/forms/modal';
import { I18nService } from '../core/i18n/i18n.service';
import { renderGuide } from './guide-markdown';

export const GUIDE_ASSET = 'assets/module-development.md';

@Injectable({ providedIn: 'root' })
export class ModuleGuide {
  readonly #opened = signal(false);
  readonly #text = signal<string | null>(null);
  readonly #error = signal<string | null>(null);
  readonly #loading = signal(false);

  readonly opened = this.#opened.asReadonly();
  /** The guide's Markdown once loaded. */
  readonly text = this.#text.asReadonly();
  readonly error = this.#error.asReadonly();
  readonly loading = this.#loading.asReadonly();

  open(): void {
    this.#opened.set(true);
    if (this.#text() === null && !this.#loading()) void this.#load();
  }

  close(): void {
    this.#opened.set(false);
  }

  async #load(): Promise<void> {
    this.#loading.set(true);
    this.#error.set(null);
    const address = new URL(GUIDE_ASSET, globalThis.document?.baseURI ?? globalThis.location?.href).href;
    try {
      const response = await fetch(address);
      if (!response.ok) throw new Error(`${response.status} sur ${address}`);
      this.#text.set(await response.text());
    } catch (error) {
      this.#error.set(error instanceof Error ? error.message : String(error));
    } finally {
      this.#loading.set(false);
    }
  }
}

@Component({
  selector: 'app-module-guide',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, Button],
  template: `
    <app-modal
      size="lg"
      icon="file-text"
      data-testid="module-guide"
      [title]="t('title')"
      [subtitle]="t('subtitle')"
      (closed)="guide.close()"
    >
      @if (guide.error(); as error) {
        <div class="error" role="alert" data-testid="module-guide-error">
          <p>{{ t('failed') }}</p>
          <p class="data detail">{{ error }}</p>
        </div>
      } @else if (guide.text() === null) {
        <p class="note">{{ t('loading') }}</p>
      }
      <div #body class="guide" data-testid="module-guide-body"></div>
      <app-button modal-foot (click)="guide.close()">{{ t('close') }}</app-button>
    </app-modal>
  `,
  styles: `
    .guide {
      max-height: 60vh;
      overflow: auto;
      user-select: text;
    }
    .guide :is(pre, code) {
      font-family: var(--font-mono, monospace);
    }
    .guide pre {
      padding: var(--space-sm);
      border-radius: var(--radius-sm);
      background: var(--surface-hover);
      overflow: auto;
    }
    .guide table {
      border-collapse: collapse;
    }
    .guide :is(th, td) {
      padding: 2px var(--space-sm);
      border: 1px solid var(--border);
      text-align: left;
    }
    .error {
      color: var(--danger);
    }
    .detail {
      user-select: text;
      font-family: var(--font-mono, monospace);
    }
    .note {
      color: var(--text-muted);
    }
  `,
})
export class ModuleGuideDialog {
  protected readonly guide = inject(ModuleGuide);
  readonly #i18n = inject(I18nService);
  private readonly body = viewChild.required<ElementRef<HTMLElement>>('body');

  constructor() {
    effect(() => {
      const text = this.guide.text();
      const body = this.body().nativeElement;
      body.replaceChildren();
      if (text !== null) body.appendChild(renderGuide(body.ownerDocument, text));
    });
  }

  protected t(key: string): string {
    return this.#i18n.t(`modules.guide.${key}`);
  }
}
