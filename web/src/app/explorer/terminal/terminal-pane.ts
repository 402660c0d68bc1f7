// A tab's terminal: a shell on the tab's SSH connection, drawn by the terminal emulator. Output arrives as bytes on
// a byte channel and is acknowledged once the emulator has parsed it, so a flood slows the server, not the page.
// Built once per tab and moved between the dock's terminal slots, so the shell survives layout changes.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  inject,
  input,
  signal,
  viewChild,
  afterNextRender,
} from '@angular/core';
import type { ITerminalOptions, Terminal } from '@xterm/xterm';
import type { FitAddon } from '@xterm/addon-fit';
import { I18nService } from '../../core/i18n/i18n.service';
import { listenWhileAlive } from '../../core/owned-listen';
import type { TabSession } from '../../sessions/tab-session';
import { AckBatcher } from './ack-batcher';
import { TerminalShell } from './terminal-shell';
import { fitRows, terminalTheme } from './terminal-look';

interface StreamClosed {
  id: string;
  data: string;
}

@Component({
  selector: 'app-terminal-pane',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '[attr.data-session-terminal]': 'session().id', class: 'terminal-pane', 'data-testid': 'terminal-pane' },
  template: `
    <div #screen class="screen" data-testid="terminal-screen"></div>
    @if (ended()) {
      <div class="notice" role="status" data-testid="terminal-ended">
        <span>{{ error() ?? t('ended') }}</span>
        <button type="button" class="restart" data-testid="terminal-restart" (click)="restart()">
          {{ t('restart') }}
        </button>
      </div>
    }
  `,
  styles: `
    :host {
      position: relative;
      display: flex;
      flex-direction: column;
      min-height: 0;
      height: 100%;
      background: var(--surface);
    }
    .screen {
      flex: 1;
      min-height: 0;
      padding: 4px 0 0 6px;
      overflow: hidden;
    }
    .notice {
      display: flex;
      gap: 10px;
      align-items: center;
      padding: 6px 10px;
      border-top: 1px solid var(--border);
      color: var(--text-muted);
      white-space: pre-line;
    }
    .restart {
      margin-left: auto;
    }
  `,
})
export class TerminalPane {
  readonly session = input.required<TabSession>();

  readonly #i18n = inject(I18nService);
  readonly #shell = inject(TerminalShell);
  private readonly screen = viewChild.required<ElementRef<HTMLElement>>('screen');

  protected readonly ended = signal(false);
  protected readonly error = signal<string | null>(null);
  /** The shell's id once `shell_open` has answered; null before and after it ended. */
  readonly terminalId = signal<string | null>(null);

  #terminal: Terminal | null = null;
  #fit: FitAddon | null = null;
  #creating = false;
  #destroyed = false;
  readonly #acks = new AckBatcher((terminalId, bytes) => this.#shell.acknowledge(terminalId, bytes));

  constructor() {
    listenWhileAlive<StreamClosed>('term:closed', ({ payload }) => {
      if (payload?.id === undefined || payload.id !== this.terminalId()) return;
      this.terminalId.set(null);
      this.ended.set(true);
    });
    afterNextRender(() => {
      const observer = new ResizeObserver(() => this.#sized());
      observer.observe(this.screen().nativeElement);
      this.#observer = observer;
    });
    inject(DestroyRef).onDestroy(() => this.#destroy());
  }

  #observer: ResizeObserver | null = null;

  protected t(key: string): string {
    return this.#i18n.t(`explorer.terminal.${key}`);
  }

  /** The first non-zero size creates the emulator and starts the shell; later ones refit. */
  #sized(): void {
    const element = this.screen().nativeElement;
    if (element.clientWidth === 0 || element.clientHeight === 0) return;
    if (this.#terminal) {
      this.#refit();
      return;
    }
    if (this.#creating) return;
    this.#creating = true;
    void this.#create(element);
  }

  async #create(element: HTMLElement): Promise<void> {
    const [{ Terminal }, { FitAddon }] = await Promise.all([import('@xterm/xterm'), import('@xterm/addon-fit')]);
    if (this.#destroyed) return;
    const style = getComputedStyle(document.documentElement);
    const options: ITerminalOptions = {
      fontSize: 13,
      fontFamily: style.getPropertyValue('--font-mono').trim() || 'monospace',
      cursorBlink: true,
      cursorInactiveStyle: 'outline',
      scrollback: 5000,
      allowTransparency: true,
      theme: terminalTheme((name) => style.getPropertyValue(name).trim()),
    };
    const terminal = new Terminal(options);
    const fit = new FitAddon();
    terminal.loadAddon(fit);
    terminal.open(element);
    this.#terminal = terminal;
    this.#fit = fit;
    void this.#loadGpuRenderer(terminal);
    terminal.onData((data) => this.#typed(data));
    this.#fitAndClamp();
    void this.#start();
  }

  /** The GPU renderer when the machine has one; without it (no WebGL, a lost context) the DOM renderer draws. */
  async #loadGpuRenderer(terminal: Terminal): Promise<void> {
    try {
      const { WebglAddon } = await import('@xterm/addon-webgl');
      if (this.#destroyed) return;
      const gpu = new WebglAddon();
      gpu.onContextLoss(() => gpu.dispose());
      terminal.loadAddon(gpu);
    } catch {
      // The DOM renderer stays.
    }
  }

  #fitAndClamp(): void {
    const terminal = this.#terminal;
    const dimensions = this.#fit?.proposeDimensions();
    if (!terminal || !dimensions || !Number.isFinite(dimensions.cols) || !Number.isFinite(dimensions.rows)) return;
    const cols = Math.max(2, dimensions.cols);
    const rows = fitRows(dimensions.rows);
    if (cols !== terminal.cols || rows !== terminal.rows) terminal.resize(cols, rows);
  }

  #refit(): void {
    this.#fitAndClamp();
    const terminal = this.#terminal;
    const terminalId = this.terminalId();
    if (terminal && terminalId) {
      this.#shell.resize(terminalId, terminal.cols, terminal.rows);
    }
  }

  async #start(): Promise<void> {
    const terminal = this.#terminal;
    const connectionId = this.session().remote()?.connectionId() ?? null;
    if (!terminal || connectionId === null) return;
    const generation = this.#acks.restart();
    this.ended.set(false);
    this.error.set(null);
    this.terminalId.set(null);
    const onBytes = (bytes: Uint8Array) => {
      if (generation !== this.#acks.generation) return;
      terminal.write(bytes, () => this.#acks.acknowledge(generation, bytes.length));
    };
    try {
      const terminalId = await this.#shell.open(connectionId, terminal.cols, terminal.rows, onBytes);
      if (generation !== this.#acks.generation || this.#destroyed) {
        this.#shell.close(terminalId);
        return;
      }
      this.terminalId.set(terminalId);
      this.#acks.opened(generation, terminalId);
      terminal.focus();
    } catch (error) {
      if (generation !== this.#acks.generation) return;
      this.error.set(typeof error === 'string' ? error : String(error));
      this.ended.set(true);
    }
  }

  #typed(data: string): void {
    const terminalId = this.terminalId();
    if (terminalId === null) return;
    this.#shell.write(terminalId, data);
  }

  /** "Relancer": a new shell on the same connection, on a clean screen. */
  restart(): void {
    this.#terminal?.reset();
    void this.#start();
  }

  #destroy(): void {
    this.#destroyed = true;
    this.#observer?.disconnect();
    this.#acks.dispose();
    const terminalId = this.terminalId();
    if (terminalId !== null) this.#shell.close(terminalId);
    this.#terminal?.dispose();
    this.#terminal = null;
  }
}
