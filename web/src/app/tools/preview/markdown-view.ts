// Rendered server Markdown. The HTML comes from the strict sanitiser of the renderer's chunk (the framework's own
// would weigh on the page's first load); a click on a link never navigates the page: the web and mail go to the
// system's program, anything else does nothing.
import { ChangeDetectionStrategy, Component, type ElementRef, effect, inject, input, viewChild } from '@angular/core';
import { MarkdownLinks } from './markdown';

@Component({
  selector: 'app-markdown-view',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<div class="md" #box data-testid="preview-markdown"></div>`,
  host: { '(click)': 'onClick($event)', '(auxclick)': 'onClick($event)' },
  styles: `
    :host {
      display: block;
      flex: 1;
      min-height: 0;
      overflow: auto;
      border-top: 1px solid var(--border);
    }
    .md {
      padding: var(--space-sm) var(--space-md, 12px);
      line-height: 1.55;
      overflow-wrap: anywhere;
    }
    .md ::ng-deep :is(h1, h2, h3) {
      margin: 0.8em 0 0.4em;
      line-height: 1.25;
    }
    .md ::ng-deep a {
      color: var(--accent);
    }
    .md ::ng-deep img {
      max-width: 100%;
    }
    .md ::ng-deep :is(code, pre) {
      font-family: var(--font-mono, monospace);
      font-size: 12px;
    }
    .md ::ng-deep pre {
      padding: var(--space-xs) var(--space-sm);
      overflow-x: auto;
      border-radius: var(--radius-sm);
      background: var(--surface-hover);
    }
    .md ::ng-deep table {
      border-collapse: collapse;
    }
    .md ::ng-deep :is(td, th) {
      padding: 2px 6px;
      border: 1px solid var(--border);
    }
    .md ::ng-deep .md-task {
      display: inline-block;
      width: 0.8em;
      height: 0.8em;
      border: 1px solid var(--text-muted);
      border-radius: 2px;
      vertical-align: -0.05em;
    }
    .md ::ng-deep .md-task--done {
      background: var(--accent);
      border-color: var(--accent);
    }
  `,
})
export class MarkdownView {
  readonly html = input.required<string>();
  readonly #links = inject(MarkdownLinks);
  private readonly box = viewChild.required<ElementRef<HTMLDivElement>>('box');

  constructor() {
    effect(() => {
      this.box().nativeElement.innerHTML = this.html();
    });
  }

  protected onClick(event: MouseEvent): void {
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link) return;
    event.preventDefault();
    this.#links.open(link.getAttribute('href') ?? '');
  }
}
