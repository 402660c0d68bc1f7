// The run console: a read-only terminal emulator showing a run, a followed log or a diagnostic. It writes only what
// was added since the last write; a new run, or a text that no longer starts with what it wrote, starts it over.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  effect,
  inject,
  input,
  output,
  untracked,
  viewChild,
} from '@angular/core';
import type { Terminal } from '@xterm/xterm';
import type { FitAddon } from '@xterm/addon-fit';
import { PALETTE_CONTRAST, currentTerminalTheme, watchLook } from '../core/terminal-theme';
import { TerminalLoader } from '../core/terminal-loader';

export interface ConsoleSize {
  cols: number;
  rows: number;
}

const BASE_FONT = 12;

/** The emulator's font size: 12 scaled like the interface's text, kept between 10 and 16. */
export function consoleFontSize(scale: number): number {
  return Math.min(16, Math.max(10, Math.round(BASE_FONT * (Number.isFinite(scale) && scale > 0 ? scale : 1))));
}

@Component({
  selector: 'app-run-console',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'data-testid': 'run-console' },
  template: `<div #screen class="screen"></div>`,
  styles: `
    :host {
      display: block;
      position: relative;
      height: 100%;
      min-height: 0;
    }
    .screen {
      position: absolute;
      inset: 4px 6px;
    }
  `,
})
export class RunConsole {
  readonly runId = input<string | null>(null);
  readonly text = input('');
  readonly resized = output<ConsoleSize>();

  private readonly screen = viewChild.required<ElementRef<HTMLElement>>('screen');
  #terminal: Terminal | null = null;
  #fit: FitAddon | null = null;
  #written = '';
  #writtenFor: string | null = null;
  #destroyed = false;
  readonly #terminalParts = inject(TerminalLoader);
  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  #observer: ResizeObserver | null = null;
  #stopLookWatch: (() => void) | null = null;
  /** The colours the emulator was last given, as JSON. */
  #shownLook = '';

  constructor() {
    // Created the first time the box has a size, as a panel in the hangar has none to fit to.
    afterNextRender(() => {
      this.#observer = new ResizeObserver(() => this.#sized());
      this.#observer.observe(this.screen().nativeElement);
    });
    effect(() => {
      const id = this.runId();
      const text = this.text();
      untracked(() => this.#show(id, text));
    });
    inject(DestroyRef).onDestroy(() => {
      this.#destroyed = true;
      this.#observer?.disconnect();
      this.#stopLookWatch?.();
      this.#terminal?.dispose();
    });
  }

  /** What the emulator holds, line by line, for tests and the diagnostic's reader. */
  shownText(): string {
    const buffer = this.#terminal?.buffer.active;
    if (!buffer) return '';
    const lines: string[] = [];
    for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i)?.translateToString(true) ?? '');
    return lines.join('\n').trimEnd();
  }

  #creating = false;

  #sized(): void {
    const element = this.screen().nativeElement;
    if (element.clientWidth === 0 || element.clientHeight === 0) return;
    if (this.#terminal) this.#refit();
    else if (!this.#creating) {
      this.#creating = true;
      void this.#create();
    }
  }

  async #create(): Promise<void> {
    const parts = await this.#terminalParts.load();
    if (this.#destroyed) return;
    if (!parts) {
      // A later size change asks again.
      this.#creating = false;
      return;
    }
    const { Terminal, FitAddon } = parts;
    const style = getComputedStyle(document.documentElement);
    const scale = parseFloat(style.getPropertyValue('--text-scale'));
    const look = currentTerminalTheme(document);
    this.#shownLook = JSON.stringify(look);
    this.#host.style.backgroundColor = look.backdrop;
    const terminal = new Terminal({
      disableStdin: true,
      cursorStyle: 'bar',
      cursorBlink: false,
      scrollback: 5000,
      lineHeight: 1.15,
      fontSize: consoleFontSize(scale),
      fontFamily: style.getPropertyValue('--font-mono').trim() || 'monospace',
      minimumContrastRatio: PALETTE_CONTRAST,
      convertEol: false,
      theme: look.theme,
    });
    const fit = new FitAddon();
    terminal.loadAddon(fit);
    terminal.open(this.screen().nativeElement);
    this.#terminal = terminal;
    this.#fit = fit;
    this.#written = '';
    this.#writtenFor = null;
    this.#show(this.runId(), this.text());
    this.#stopLookWatch = watchLook(document, () => this.#applyTheme());
    void document.fonts?.ready.then(() => {
      if (this.#destroyed) return;
      const size = terminal.options.fontSize ?? BASE_FONT;
      terminal.options.fontSize = size + 1;
      terminal.options.fontSize = size;
      this.#refit();
    });
    this.#refit();
  }

  #applyTheme(): void {
    if (!this.#terminal || this.#destroyed) return;
    const look = currentTerminalTheme(document);
    if (JSON.stringify(look) === this.#shownLook) return;
    this.#shownLook = JSON.stringify(look);
    this.#host.style.backgroundColor = look.backdrop;
    this.#terminal.options.theme = look.theme;
    this.#terminal.refresh(0, this.#terminal.rows - 1);
  }

  #show(id: string | null, text: string): void {
    const terminal = this.#terminal;
    if (!terminal) return;
    if (id !== this.#writtenFor || !text.startsWith(this.#written)) {
      terminal.reset();
      this.#written = '';
      this.#writtenFor = id;
    }
    const added = text.slice(this.#written.length);
    if (added !== '') terminal.write(added);
    this.#written = text;
  }

  /** One row less than fits, at least 2. */
  #refit(): void {
    const terminal = this.#terminal;
    const element = this.screen().nativeElement;
    if (!terminal || !this.#fit || element.clientWidth === 0 || element.clientHeight === 0) return;
    const size = this.#fit.proposeDimensions();
    if (!size || !Number.isFinite(size.cols) || !Number.isFinite(size.rows)) return;
    const cols = Math.max(2, size.cols);
    const rows = Math.max(2, size.rows - 1);
    if (terminal.cols === cols && terminal.rows === rows) return;
    terminal.resize(cols, rows);
    this.resized.emit({ cols, rows });
  }
}
