// A tab's terminal: a shell on the tab's SSH connection, drawn by the terminal emulator. Output arrives as bytes on
// a byte channel and is acknowledged once the emulator has parsed it, so a flood slows the server, not the page.
// Built once per tab and moved between the dock's terminal slots, so the shell survives layout changes.
// A bash, sh or zsh shell is equipped through the carrier with hooks that report its prompts, commands and folder:
// the pane then keeps shell and explorer in the same folder both ways and draws each command as a block.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  computed,
  effect,
  inject,
  input,
  signal,
  untracked,
  viewChild,
  afterNextRender,
} from '@angular/core';
import type { IDisposable, ITerminalOptions, Terminal } from '@xterm/xterm';
import type { FitAddon } from '@xterm/addon-fit';
import { Icon } from '../../core/controls/icon';
import type { TextParams } from '../../core/i18n/dictionary';
import { I18nService } from '../../core/i18n/i18n.service';
import { SettingsStore } from '../../core/settings/settings-store';
import { ProfileStore } from '../../sessions/profile-store';
import type { RemoteSession } from '../../sessions/remote-session';
import type { TabSession } from '../../sessions/tab-session';
import { GIT_VIEW } from '../../sessions/git-view';
import { PREVIEW_OPENER } from '../../sessions/preview-opener';
import { DockLayout } from '../../workbench/dock/dock-service';
import { gitChipType } from '../../sessions/git-chip-type';
import { NgComponentOutlet } from '@angular/common';
import { AckBatcher, windowTimers } from './ack-batcher';
import { Carrier } from './carrier';
import { CommandBlocks, fileLineLinkProvider } from './command-blocks';
import {
  CARRIER_OSC,
  CD_ROWS,
  carrierLine,
  cdCommand,
  durationText,
  equipmentLine,
  exitCodeOf,
  folderOfReport,
  hasControl,
  hiddenLine,
  hooksFor,
  promptFor,
  referencedFile,
  type PromptLook,
} from './shell-texts';
import { TerminalIntegration } from './terminal-integration';
import { TerminalShell } from './terminal-shell';
import { CdEchoes } from './cd-echoes';
import { PALETTE_CONTRAST, currentTerminalTheme, fitRows, watchLook } from './terminal-look';
import { TerminalLoader } from '../../core/terminal-loader';
import { ShortcutRegistry } from '../../core/shortcuts/shortcut-registry';

/** Output quiet time before the shell is equipped. */
export const EQUIP_QUIET_MS = 350;
/** The equipment gives up this long after the shell opened. */
export const EQUIP_GIVE_UP_MS = 5000;
/** Output quiet time after Enter before the listing is refreshed, for a shell that reports no commands. */
export const REFRESH_QUIET_MS = 400;
/** How long a newly pinned quick command stays highlighted. */
export const PINNED_HIGHLIGHT_MS = 1600;

@Component({
  selector: 'app-terminal-pane',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, NgComponentOutlet],
  host: {
    '[attr.data-session-terminal]': 'session().id',
    class: 'terminal-pane',
    '[class.terminal-pane--roll]': 'roll()',
    'data-testid': 'terminal-pane',
    '(mousemove)': 'pointerAt($event)',
    '(mouseleave)': 'pointerLeft()',
  },
  template: `
    <div class="bar" data-testid="terminal-bar">
      <app-icon name="folder" [size]="14" />
      <span class="where" data-testid="terminal-folder" [title]="folder()">{{ folder() }}</span>
      @if (pending(); as path) {
        <span class="pending" data-testid="terminal-pending" [title]="t('busy', { path })">{{ t('waiting') }}</span>
      }
      <button
        type="button"
        class="follow"
        data-testid="terminal-follow"
        [attr.aria-pressed]="following()"
        [disabled]="ended()"
        (click)="toggleFollowing()"
      >
        {{ t('follow') }}
      </button>
      @if (profileId() !== null) {
        <div class="quick" data-testid="quick-commands">
          @for (command of quickCommands(); track command) {
            <span class="chip" [class.chip--new]="justPinned() === command" data-testid="quick-command">
              <button type="button" class="run" [disabled]="ended()" [title]="command" (click)="rerun(command)">
                {{ command }}
              </button>
              <button type="button" class="remove" [attr.aria-label]="t('unpin')" (click)="unpin(command)">
                <app-icon name="x" [size]="12" />
              </button>
            </span>
          }
          @if (ghost(); as command) {
            <span class="chip chip--ghost" data-testid="quick-command-ghost">
              <app-icon name="plus" [size]="12" /><span class="ghost-text">{{ command }}</span>
            </span>
          }
          @if (adding()) {
            <input
              #quickInput
              class="add-input"
              data-testid="quick-command-input"
              [placeholder]="t('addPlaceholder')"
              (keydown.enter)="pinTyped(quickInput.value)"
              (keydown.escape)="adding.set(false)"
              (blur)="adding.set(false)"
            />
          } @else {
            @if (quickCommands().length === 0 && ghost() === null) {
              <span class="hint">{{ t('quickHint') }}</span>
            }
            <button type="button" class="add" data-testid="quick-command-add" (click)="openAdd()">
              <app-icon name="plus" [size]="12" />{{ t('add') }}
            </button>
          }
        </div>
      }
      @if (gitChip(); as chip) {
        <span class="git-end">
          <ng-container *ngComponentOutlet="chip; inputs: { session: session(), place: 'terminal' }" />
        </span>
      }
    </div>
    <div class="screen-box">
      <div #screen class="screen" data-testid="terminal-screen"></div>
      @if (opening() && !ended()) {
        <div class="skeleton" role="status" data-testid="terminal-opening">
          <span class="skeleton-line"></span><span class="skeleton-line skeleton-line--short"></span>
          <span class="skeleton-label">{{ t('opening') }}</span>
        </div>
      }
    </div>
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
    .git-end {
      display: inline-flex;
      margin-left: auto;
    }
    .bar {
      display: flex;
      align-items: center;
      gap: 8px;
      min-height: 28px;
      padding: 0 8px;
      border-bottom: 1px solid var(--border);
      color: var(--text-muted);
      font-size: 12px;
      overflow: hidden;
    }
    .where {
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
      font-family: var(--font-mono, monospace);
    }
    .pending {
      border-radius: 4px;
      background: var(--surface-active);
      white-space: pre;
    }
    .bar button {
      font: inherit;
      color: inherit;
      background: none;
      border: 1px solid var(--border);
      border-radius: 4px;
      padding: 1px 6px;
      cursor: pointer;
      white-space: nowrap;
    }
    .bar button:disabled {
      opacity: 0.5;
      cursor: default;
    }
    .follow[aria-pressed='true'] {
      color: var(--accent);
      border-color: var(--accent);
    }
    .quick {
      display: flex;
      align-items: center;
      gap: 6px;
      margin-left: auto;
      min-width: 0;
      overflow: hidden;
    }
    .chip {
      display: inline-flex;
      align-items: center;
      border: 1px solid var(--border);
      border-radius: 10px;
    }
    .chip--new {
      border-color: var(--accent);
    }
    .bar .chip button {
      border: none;
      display: inline-flex;
      align-items: center;
    }
    .chip .run {
      max-width: 24ch;
      overflow: hidden;
      text-overflow: ellipsis;
      font-family: var(--font-mono, monospace);
    }
    .bar .add {
      display: inline-flex;
      align-items: center;
      gap: 2px;
    }
    .add-input {
      font: inherit;
      font-family: var(--font-mono, monospace);
      min-width: 22ch;
    }
    .hint {
      white-space: nowrap;
      overflow: hidden;
      text-overflow: ellipsis;
    }
    .screen-box {
      position: relative;
      flex: 1;
      min-height: 0;
      display: flex;
    }
    .screen {
      flex: 1;
      min-width: 0;
      min-height: 0;
      padding: 4px 0 0 6px;
      overflow: hidden;
    }
    /* Over the screen while the shell is equipped; presses go through to the emulator. */
    .skeleton {
      position: absolute;
      inset: 0;
      display: flex;
      flex-direction: column;
      gap: 8px;
      padding: 10px 12px;
      background: var(--surface);
      pointer-events: none;
    }
    .skeleton-line {
      display: block;
      height: 10px;
      width: 60%;
      border-radius: 4px;
      background: var(--surface-active);
    }
    .skeleton-line--short {
      width: 35%;
    }
    .skeleton-label {
      color: var(--text-muted);
      font-size: 12px;
    }
    .chip--ghost {
      border-style: dashed;
      gap: 2px;
      padding: 0 6px;
      font-family: var(--font-mono, monospace);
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
    /* Command blocks: the emulator builds these elements, so they sit outside this component's encapsulation. */
    :host ::ng-deep .cb-frame {
      border-top: 1px solid color-mix(in srgb, var(--text) 14%, transparent);
      pointer-events: none;
    }
    /* Drawn over the text, so the failure bar stands in the screen's margin, left of the first column. */
    :host ::ng-deep .cb-frame--ko {
      box-shadow: -3px 0 0 var(--term-red, #e06c75);
    }
    :host ::ng-deep .cb-frame.cb-on {
      background: color-mix(in srgb, var(--accent) 8%, transparent);
    }
    /* The round prompt: each segment's colour carried past its two ends as half discs. */
    :host ::ng-deep .cb-seg {
      pointer-events: none;
    }
    :host ::ng-deep .cb-seg::before,
    :host ::ng-deep .cb-seg::after {
      content: '';
      position: absolute;
      top: 0;
      bottom: 0;
      width: 0.5ch;
      background: var(--seg);
    }
    :host ::ng-deep .cb-seg::before {
      right: 100%;
      border-radius: 999px 0 0 999px;
    }
    :host ::ng-deep .cb-seg::after {
      left: 100%;
      border-radius: 0 999px 999px 0;
    }
    /* Right-anchored at column 0: the emulator sets no offset then, so the box would sit at the left end. */
    :host ::ng-deep .cb-gutter {
      right: 0;
      /* Counted in cells: the terminal's own face, not the page's. */
      font-family: var(--font-mono, monospace);
      font-size: 12px;
      pointer-events: auto;
      display: flex;
      justify-content: flex-end;
      gap: 1ch;
      padding-right: 1ch;
      box-sizing: border-box;
      overflow: hidden;
      white-space: nowrap;
      color: var(--text-muted);
    }
    :host ::ng-deep .cb-verdict {
      display: inline-flex;
      align-items: center;
      gap: 0.3ch;
    }
    :host ::ng-deep .cb-verdict--ok {
      color: var(--term-green, #98c379);
    }
    :host ::ng-deep .cb-verdict--ko {
      color: var(--term-red, #e06c75);
    }
    :host ::ng-deep .cb-gutter--compact:not(:hover) :is(.cb-code, .cb-time),
    :host ::ng-deep .cb-gutter--hidden:not(:hover) > * {
      visibility: hidden;
    }
    :host ::ng-deep .cb-branch {
      display: flex;
      align-items: center;
      gap: 0.5ch;
      color: var(--text-muted);
      white-space: nowrap;
      overflow: hidden;
      pointer-events: none;
    }
    :host ::ng-deep .cb-branch.cb-on {
      visibility: hidden;
    }
    :host ::ng-deep .cb-acts {
      display: inline-flex;
      gap: 0.3ch;
    }
    :host ::ng-deep .cb-gutter:not(:hover):not(.cb-on) .cb-acts {
      visibility: hidden;
    }
    :host ::ng-deep .cb-act {
      font: inherit;
      line-height: 1;
      color: inherit;
      background: none;
      border: none;
      padding: 0 0.2ch;
      cursor: pointer;
      display: inline-flex;
      align-items: center;
    }
    :host ::ng-deep .cb-act:hover {
      color: var(--accent);
    }
    /* The roll display: the blocks are still recorded, nothing of them is drawn. */
    :host(.terminal-pane--roll) ::ng-deep :is(.cb-frame, .cb-gutter, .cb-branch) {
      display: none;
    }
  `,
})
export class TerminalPane {
  readonly session = input.required<TabSession>();
  protected readonly gitChip = gitChipType();

  readonly #i18n = inject(I18nService);
  readonly #terminalParts = inject(TerminalLoader);
  readonly #shell = inject(TerminalShell);
  readonly #settings = inject(SettingsStore);
  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef);
  readonly #dock = inject(DockLayout);
  readonly #shortcuts = inject(ShortcutRegistry);
  private readonly screen = viewChild.required<ElementRef<HTMLElement>>('screen');

  protected readonly ended = signal(false);
  protected readonly error = signal<string | null>(null);
  /** The shell's id once `shell_open` has answered; null before and after it ended. */
  readonly terminalId = signal<string | null>(null);
  /** "Suivre le dossier": shell and explorer keep the same folder. */
  readonly following = signal(true);
  /** A folder change waiting for the shell to be free. */
  protected readonly pending = signal<string | null>(null);
  protected readonly adding = signal(false);
  protected readonly justPinned = signal<string | null>(null);
  /** The shell is being equipped: the skeleton shows. */
  protected readonly opening = signal(true);
  /** A block's command previewed as a chip while its pin button is hovered. */
  protected readonly ghost = signal<string | null>(null);
  protected readonly roll = computed(() => this.#settings.terminalDisplay() === 'roll');
  readonly #profiles = inject(ProfileStore);
  protected readonly profileId = computed(() => this.#remote()?.profileId() ?? null);
  protected readonly quickCommands = computed(() => {
    const id = this.profileId();
    return id === null ? [] : this.#profiles.quickCommandsOf(id);
  });
  /** The shell's folder once it reported one, else the explorer's. */
  protected readonly folder = computed(() => this.#integration()?.shellCwd() ?? this.#remote()?.currentPath() ?? '');
  #pinnedTimer: ReturnType<typeof setTimeout> | null = null;

  #terminal: Terminal | null = null;
  #fit: FitAddon | null = null;
  #blocks: CommandBlocks | null = null;
  #links: IDisposable | null = null;
  #creating = false;
  #destroyed = false;
  #wired = false;
  readonly #acks = new AckBatcher((terminalId, bytes) => this.#shell.acknowledge(terminalId, bytes));
  readonly #carrier = new Carrier(
    {
      line: (token) => carrierLine(token, this.#spot()),
      send: (data) => this.#send(data),
      release: (bytes) => this.#show(bytes, this.#acks.generation),
      replay: (keys) => this.#typedByUser(keys),
    },
    windowTimers,
  );

  // Following and typing.
  #lastSent = '';
  #typed = 0;
  #commandRan = false;
  #enteredAt: number | null = null;
  #refreshTimer: ReturnType<typeof setTimeout> | null = null;

  // Equipment of this shell start.
  #loginShell: string | null = null;
  #hooks: string | null = null;
  #promptToSend: string | null = null;
  #sentLook = '';
  #equipped = false;
  #equipping = false;
  #openingCd: string | null = null;
  #openingSent = false;
  #sawCommandStart = false;
  #ownCommandSent = false;
  #ownCommandRunning = false;
  #equipTimer: ReturnType<typeof setTimeout> | null = null;
  #giveUpTimer: ReturnType<typeof setTimeout> | null = null;
  #lastReport: string | null = null;
  readonly #echoes = new CdEchoes();
  #early = '';

  constructor() {
    afterNextRender(() => {
      const observer = new ResizeObserver(() => this.#sized());
      observer.observe(this.screen().nativeElement);
      this.#observer = observer;
    });
    // The explorer moved: the shell follows (at once, or once it is free).
    effect(() => {
      const path = this.#remote()?.currentPath();
      if (path === undefined || !this.following()) return;
      untracked(() => this.#sendCd(path));
    });
    // "Ouvrir le terminal ici".
    effect(() => {
      const jump = this.#integration()?.jump();
      if (!jump) return;
      untracked(() => this.#sendCd(jump.path, true));
    });
    effect(() => {
      const look = this.#look();
      untracked(() => this.#lookChanged(look));
    });
    effect(() => {
      const size = this.#settings.terminalFontSize();
      const height = this.#settings.terminalLineHeight();
      const cursor = this.#settings.terminalCursor();
      untracked(() => this.#applyLook(size, height, cursor));
    });
    effect(() => {
      if (this.roll()) untracked(() => this.#blocks?.hover(-1));
    });
    // Each status of the shell's folder: a command that switched branches gets the new one on its block.
    effect(() => {
      const status = this.session().service(GIT_VIEW)?.shellStatus() ?? null;
      if (status) untracked(() => this.#blocks?.markBranch(status.branch, status.root, status.asked));
    });
    inject(DestroyRef).onDestroy(() => this.#destroy());
  }

  #observer: ResizeObserver | null = null;
  #stopLookWatch: (() => void) | null = null;
  #gpu: IDisposable | null = null;
  #gpuLoads = 0;

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`explorer.terminal.${key}`, params);
  }

  #remote(): RemoteSession | null {
    return this.session().remote();
  }

  #integration(): TerminalIntegration | null {
    return this.session().service(TerminalIntegration);
  }

  #look(): PromptLook {
    return {
      mode: this.#settings.terminalPrompt(),
      shape: this.#settings.terminalPromptShape(),
      segments: this.#settings.terminalPromptSegments(),
    };
  }

  /** The first non-zero size creates the emulator and starts the shell; later ones refit. */
  #sized(): void {
    const element = this.screen().nativeElement;
    if (element.clientWidth === 0 || element.clientHeight === 0) return;
    if (this.#terminal) {
      if (this.#remeasureWhenShown) this.#remeasure();
      else this.#refit();
      return;
    }
    if (this.#creating) return;
    this.#creating = true;
    void this.#create(element);
  }

  async #create(element: HTMLElement): Promise<void> {
    const parts = await this.#terminalParts.load();
    if (this.#destroyed) return;
    if (!parts) {
      // A later size change asks again.
      this.#creating = false;
      return;
    }
    const { Terminal, FitAddon } = parts;
    const style = getComputedStyle(document.documentElement);
    const look = currentTerminalTheme(document);
    element.style.backgroundColor = look.backdrop;
    const options: ITerminalOptions = {
      fontSize: this.#settings.terminalFontSize(),
      lineHeight: this.#settings.terminalLineHeight(),
      fontFamily: style.getPropertyValue('--font-mono').trim() || 'monospace',
      cursorBlink: true,
      cursorStyle: this.#settings.terminalCursor(),
      macOptionIsMeta: true,
      cursorInactiveStyle: 'outline',
      scrollback: 5000,
      minimumContrastRatio: PALETTE_CONTRAST,
      allowProposedApi: true,
      theme: look.theme,
    };
    const terminal = new Terminal(options);
    const fit = new FitAddon();
    terminal.loadAddon(fit);
    terminal.open(element);
    // A key the window's shortcuts take (the palette, leaving the terminal) goes on to the page, not to the shell,
    // and so does the character its press would type.
    let passedOn = false;
    terminal.attachCustomKeyEventHandler((event) => {
      if (event.type === 'keydown') passedOn = this.#shortcuts.wants(event);
      return !passedOn;
    });
    this.#terminal = terminal;
    this.#fit = fit;
    let shown = JSON.stringify(look);
    this.#stopLookWatch = watchLook(document, () => {
      const now = currentTerminalTheme(document);
      if (this.#destroyed || JSON.stringify(now) === shown) return;
      shown = JSON.stringify(now);
      element.style.backgroundColor = now.backdrop;
      terminal.options.theme = now.theme;
      // The GPU renderer keeps what it drew until the next write: a new one draws the screen in the new colours.
      this.#gpu?.dispose();
      this.#gpu = null;
      void this.#loadGpuRenderer(terminal);
    });
    this.#blocks = new CommandBlocks(terminal, {
      labels: { rerun: this.t('blockRerun'), copy: this.t('blockCopy'), pin: this.t('blockPin') },
      duration: (ms) => durationText(ms, this.#i18n.shownLang() === 'fr'),
      rerun: (command) => this.rerun(command),
      copy: (text) =>
        navigator.clipboard.writeText(text).then(
          () => true,
          () => false,
        ),
      canPin: () => this.profileId() !== null,
      roundPrompt: () =>
        this.#settings.terminalPrompt() === 'blocks' && this.#settings.terminalPromptShape() === 'round',
      pin: (command) => void this.#pin(command),
      previewPin: (command) =>
        this.ghost.set(command !== null && this.quickCommands().includes(command) ? null : command),
    });
    this.#links = fileLineLinkProvider(terminal, (path, line) => this.openAt(path, line));
    void this.#loadGpuRenderer(terminal);
    this.#fitAndClamp();
    void this.#start();
    // Cells measured before the page's fonts arrived are wrong once they do.
    void document.fonts?.ready.then(() => this.#remeasure());
  }

  /** The GPU renderer when the machine has one; without it (no WebGL, a lost context) the DOM renderer draws. */
  async #loadGpuRenderer(terminal: Terminal): Promise<void> {
    const load = ++this.#gpuLoads;
    try {
      const { WebglAddon } = await import('@xterm/addon-webgl');
      // Only the latest load: two theme changes in a row would otherwise leave two renderers.
      if (this.#destroyed || load !== this.#gpuLoads) return;
      const gpu = new WebglAddon();
      gpu.onContextLoss(() => gpu.dispose());
      terminal.loadAddon(gpu);
      this.#gpu = gpu;
    } catch {
      // The DOM renderer stays.
    }
  }

  /** Settings changed: the live emulator takes them, then refits once they are drawn. */
  #applyLook(fontSize: number, lineHeight: number, cursor: ITerminalOptions['cursorStyle']): void {
    const terminal = this.#terminal;
    if (!terminal) return;
    const options = terminal.options;
    if (options.fontSize === fontSize && options.lineHeight === lineHeight && options.cursorStyle === cursor) return;
    options.fontSize = fontSize;
    options.lineHeight = lineHeight;
    options.cursorStyle = cursor;
    requestAnimationFrame(() => this.#refit());
  }

  #remeasure(): void {
    const terminal = this.#terminal;
    if (!terminal || this.#destroyed) return;
    const element = this.screen().nativeElement;
    if (element.clientWidth === 0 || element.clientHeight === 0) {
      this.#remeasureWhenShown = true;
      return;
    }
    this.#remeasureWhenShown = false;
    const size = terminal.options.fontSize ?? this.#settings.terminalFontSize();
    terminal.options.fontSize = size + 1;
    terminal.options.fontSize = size;
    this.#refit();
  }

  #remeasureWhenShown = false;

  /** The buffer row under the pointer goes to the blocks (not in the roll display). */
  protected pointerAt(event: MouseEvent): void {
    const terminal = this.#terminal;
    if (!terminal || !this.#blocks || this.roll()) return;
    const box = this.screen().nativeElement.getBoundingClientRect();
    const inside = event.clientY >= box.top && event.clientY < box.bottom && box.height > 0;
    const row = inside
      ? Math.floor(((event.clientY - box.top) / box.height) * terminal.rows) + terminal.buffer.active.viewportY
      : -1;
    this.#blocks.hover(row);
  }

  protected pointerLeft(): void {
    this.#blocks?.hover(-1);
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
    const connectionId = this.#remote()?.connectionId() ?? null;
    if (!terminal || connectionId === null) return;
    const generation = this.#acks.restart();
    this.ended.set(false);
    this.error.set(null);
    this.terminalId.set(null);
    this.opening.set(true);
    this.#resetShellState();
    this.#wire(terminal);
    this.#shell.loginShell(connectionId).then(
      (answer) => this.#loginShellKnown(generation, answer),
      () => this.#loginShellKnown(generation, ''),
    );
    const onBytes = (bytes: Uint8Array) => {
      if (generation !== this.#acks.generation) return;
      if (!this.#carrier.output(bytes)) this.#show(bytes, generation);
      this.#armEquipment();
      this.#armRefresh();
    };
    try {
      const terminalId = await this.#shell.open(connectionId, terminal.cols, terminal.rows, onBytes, () =>
        this.#shellEnded(generation),
      );
      if (generation !== this.#acks.generation || this.#destroyed) {
        this.#shell.close(terminalId);
        return;
      }
      // It ended before its answer came: nothing to equip.
      if (this.ended()) return;
      this.terminalId.set(terminalId);
      this.#acks.opened(generation, terminalId);
      const early = this.#early;
      this.#early = '';
      if (early !== '') this.#typedByUser(early);
      const jump = this.#integration()?.jump();
      this.#openingCd = jump?.path ?? this.#remote()?.currentPath() ?? null;
      this.#giveUpTimer = setTimeout(() => this.#giveUpEquipment(), EQUIP_GIVE_UP_MS);
      this.#armEquipment();
      terminal.focus();
    } catch (error) {
      if (generation !== this.#acks.generation) return;
      this.error.set(typeof error === 'string' ? error : String(error));
      this.ended.set(true);
      this.#endEquipment();
    }
  }

  #shellEnded(generation: number): void {
    if (generation !== this.#acks.generation) return;
    this.terminalId.set(null);
    this.ended.set(true);
    this.#integration()?.resetIntegration();
    this.#endEquipment();
    this.#carrier.end();
  }

  /** Written to the emulator, and acknowledged once it has parsed it. */
  #show(bytes: Uint8Array, generation: number): void {
    this.#terminal?.write(bytes, () => this.#acks.acknowledge(generation, bytes.length));
  }

  #resetShellState(): void {
    this.#carrier.reset();
    this.#integration()?.resetIntegration();
    this.#blocks?.reset();
    this.#clearTimer('equip');
    this.#clearTimer('giveUp');
    this.#clearTimer('refresh');
    this.#lastSent = '';
    this.pending.set(null);
    this.#typed = 0;
    this.#commandRan = false;
    this.#enteredAt = null;
    this.#loginShell = null;
    this.#hooks = null;
    this.#promptToSend = null;
    this.#sentLook = '';
    this.#equipped = false;
    this.#equipping = true;
    this.#openingCd = null;
    this.#openingSent = false;
    this.#sawCommandStart = false;
    this.#ownCommandSent = false;
    this.#ownCommandRunning = false;
    this.#lastReport = null;
    this.#echoes.clear();
    this.#early = '';
  }

  /** Once per emulator: typed input, the shell's reports and the return from a full-screen program. */
  #wire(terminal: Terminal): void {
    if (this.#wired) return;
    this.#wired = true;
    terminal.onData((data) => {
      // Keys typed while the shell opens go once it is there, not nowhere.
      if (this.terminalId() === null && !this.ended()) this.#early += data;
      else if (!this.#carrier.input(data)) this.#typedByUser(data);
    });
    terminal.parser.registerOscHandler(7, (data) => {
      this.#folderReported(data);
      return true;
    });
    terminal.parser.registerOscHandler(133, (data) => {
      this.#marker(data);
      return true;
    });
    terminal.parser.registerOscHandler(CARRIER_OSC, (data) => {
      this.#carrier.marker(data);
      return true;
    });
    terminal.buffer.onBufferChange((buffer) => {
      if (buffer.type === 'normal') this.#flushPending();
    });
  }

  #typedByUser(data: string): void {
    const terminalId = this.terminalId();
    if (terminalId === null) return;
    this.#blocks?.input();
    this.#shell.write(terminalId, data);
    // Keys for a full-screen program are not typed on the shell's line: leaving it must not find the shell busy.
    if (this.#terminal?.buffer.active.type === 'alternate') return;
    // After the write: a folder change waiting for Enter goes behind the line the user sent.
    for (const char of data) {
      if (char === '\r' || char === '\n' || char === '\u0003') {
        this.#typed = 0;
        if (char !== '\u0003') {
          this.#enteredAt = Date.now();
          this.#commandRan = true;
        }
        this.#flushPending();
        this.#armEquipment();
      } else if (char === '\u007f' || char === '\b') {
        this.#typed = Math.max(0, this.#typed - 1);
      } else if (char >= ' ') {
        this.#typed++;
      }
    }
  }

  #busy(): boolean {
    return this.#terminal?.buffer.active.type === 'alternate' || this.#typed > 0 || this.#carrier.running;
  }

  #spot(): { cursorX: number; cols: number } {
    const terminal = this.#terminal;
    return { cursorX: terminal?.buffer.active.cursorX ?? 0, cols: terminal?.cols ?? 80 };
  }

  #send(data: string): Promise<unknown> {
    const terminalId = this.terminalId();
    if (terminalId === null) return Promise.reject(new Error('no shell'));
    return this.#shell.send(terminalId, data);
  }

  // ---- following ---------------------------------------------------------------------------------------------------

  /** Puts the shell in `path`: now when it is free, else once it gives the hand back. */
  #sendCd(path: string, forced = false): void {
    if (this.terminalId() === null || !this.#terminal || path === '') return;
    if (!forced && path === this.#lastSent) return;
    // A control character would reach the tty's line editor: Ctrl-C, Ctrl-U or a line feed run what follows.
    if (hasControl(path)) return;
    if (this.#equipping && !this.#equipped) {
      this.#openingCd = path;
      return;
    }
    if (this.#busy()) {
      this.pending.set(path);
      return;
    }
    this.pending.set(null);
    this.#lastSent = path;
    this.#ownCommandSent = true;
    this.#echoes.sent(path);
    this.#send(hiddenLine(cdCommand(path), CD_ROWS, this.#spot())).catch(() => {
      this.#echoes.unsent(path);
      if (this.#lastSent === path) this.#lastSent = '';
    });
  }

  #flushPending(): void {
    const path = this.pending();
    if (path === null) return;
    this.pending.set(null);
    if (this.following()) this.#sendCd(path);
  }

  /** OSC 7: the shell's folder; the explorer follows it. */
  #folderReported(data: string): void {
    const folder = folderOfReport(data);
    if (folder === null) return;
    const previous = this.#lastReport;
    this.#lastReport = folder;
    this.#integration()?.noteCwd(folder);
    this.#blocks?.noteCwd(folder);
    const echo = this.#echoes.echoes(folder, previous);
    if (this.#equipping && !this.#equipped) return;
    const remote = this.#remote();
    if (!remote || !this.following() || echo || folder === previous || folder === remote.currentPath()) return;
    this.#lastSent = folder;
    void remote.followTo(folder).then((ok) => {
      if (!ok && this.#lastSent === folder) this.#lastSent = '';
    });
  }

  // ---- markers and blocks ------------------------------------------------------------------------------------------

  #marker(data: string): void {
    const integration = this.#integration();
    if (data === 'A') {
      this.#carrier.prompt();
      if (this.#openingSent) this.#endEquipment();
      integration?.notePrompt();
      this.#blocks?.prompt();
      const ownExpected = this.#ownCommandSent;
      this.#ownCommandRunning = false;
      this.#flushPending();
      if (!ownExpected) this.#sendPromptWhenFree();
    } else if (data === 'C') {
      this.#sawCommandStart = true;
      integration?.noteCommandStart(this.#enteredAt ?? Date.now());
      this.#enteredAt = null;
      if (this.#ownCommandSent) {
        this.#ownCommandSent = false;
        this.#ownCommandRunning = true;
        this.#blocks?.discard();
      } else {
        this.#blocks?.start();
      }
    } else if (data === 'D' || data.startsWith('D;')) {
      if (!integration?.noteCommandEnd(exitCodeOf(data))) return;
      this.#commandRan = false;
      const last = integration.lastExit();
      if (!this.#ownCommandRunning && last) this.#blocks?.end(last.code, last.ms);
      void this.#remote()?.refreshQuietly();
      // A command may have changed the repository the git chip shows.
      this.session().service(GIT_VIEW)?.poke();
    }
  }

  /** Without command reports, the listing is refreshed once the output of a command has been quiet a moment. */
  #armRefresh(): void {
    if (!this.#commandRan || (this.#integration()?.integrated() && this.#sawCommandStart)) return;
    this.#clearTimer('refresh');
    this.#refreshTimer = setTimeout(() => {
      this.#refreshTimer = null;
      this.#commandRan = false;
      if (this.#terminal?.buffer.active.type !== 'alternate') void this.#remote()?.refreshQuietly();
    }, REFRESH_QUIET_MS);
  }

  // ---- equipment ---------------------------------------------------------------------------------------------------

  #loginShellKnown(generation: number, answer: string): void {
    if (generation !== this.#acks.generation) return;
    this.#loginShell = answer;
    this.#hooks = hooksFor(answer);
    const look = this.#look();
    this.#promptToSend = this.#hooks !== null && look.mode !== 'shell' ? promptFor(answer, look) : null;
    this.#sentLook = JSON.stringify(look);
    this.#armEquipment();
  }

  #armEquipment(): void {
    if (this.#equipped) return;
    this.#clearTimer('equip');
    this.#equipTimer = setTimeout(() => {
      this.#equipTimer = null;
      this.#equip();
    }, EQUIP_QUIET_MS);
  }

  #equip(): void {
    if (this.#equipped || this.#loginShell === null || this.terminalId() === null || this.#busy()) return;
    this.#equipped = true;
    const folder = this.#openingCd !== null && !hasControl(this.#openingCd) ? this.#openingCd : null;
    this.#openingCd = null;
    if (this.#hooks === null) {
      this.#endEquipment();
      if (folder !== null) this.#sendCd(folder, true);
      return;
    }
    const line = equipmentLine(this.#hooks, this.#promptToSend, folder);
    this.#promptToSend = null;
    if (folder !== null) {
      this.#lastSent = folder;
      this.#echoes.sent(folder);
    }
    this.#ownCommandSent = false;
    if (this.#carrier.start(line)) {
      this.#openingSent = true;
    } else {
      this.#equipped = false;
      this.#endEquipment();
    }
  }

  #giveUpEquipment(): void {
    this.#giveUpTimer = null;
    this.#openingCd = null;
    this.#endEquipment();
  }

  #endEquipment(): void {
    this.#equipping = false;
    this.opening.set(false);
    this.#clearTimer('giveUp');
  }

  #lookChanged(look: PromptLook): void {
    if (this.#loginShell === null || this.#hooks === null) return;
    const json = JSON.stringify(look);
    if (json === this.#sentLook) return;
    const prompt = promptFor(this.#loginShell, look);
    if (prompt === null) return;
    this.#sentLook = json;
    this.#promptToSend = prompt;
    this.#sendPromptWhenFree();
  }

  /** A changed prompt look goes through the carrier as the pane's own command, once the shell is idle. */
  #sendPromptWhenFree(): void {
    const prompt = this.#promptToSend;
    if (prompt === null || !this.#equipped || this.#equipping || this.#busy() || this.#integration()?.running()) return;
    if (!this.#carrier.start(prompt)) return;
    this.#promptToSend = null;
    this.#ownCommandSent = true;
  }

  #clearTimer(which: 'equip' | 'giveUp' | 'refresh'): void {
    const handle = which === 'equip' ? this.#equipTimer : which === 'giveUp' ? this.#giveUpTimer : this.#refreshTimer;
    if (handle !== null) clearTimeout(handle);
    if (which === 'equip') this.#equipTimer = null;
    else if (which === 'giveUp') this.#giveUpTimer = null;
    else this.#refreshTimer = null;
  }

  protected toggleFollowing(): void {
    const on = !this.following();
    this.following.set(on);
    if (!on) {
      this.pending.set(null);
      return;
    }
    const path = this.#remote()?.currentPath();
    if (path !== undefined) this.#sendCd(path);
  }

  /** Runs a command as if typed, when the shell waits at its prompt. */
  rerun(command: string): void {
    const terminalId = this.terminalId();
    if (terminalId === null || command === '' || this.#busy() || this.#integration()?.running()) return;
    this.#enteredAt = Date.now();
    this.#commandRan = true;
    this.#blocks?.input();
    this.#shell.write(terminalId, `${command}\r`);
    this.#terminal?.focus();
  }

  /** A "file:line" reference of the output: the file opens in the tab's preview at that line. */
  openAt(path: string, line: number): void {
    const opener = this.session().service(PREVIEW_OPENER);
    const remote = this.#remote();
    if (!opener || !remote) return;
    const file = referencedFile(path, this.#integration()?.shellCwd() ?? null, remote.currentPath());
    this.#dock.openPanel('preview');
    void opener.openFileAt(file, file.slice(file.lastIndexOf('/') + 1), { line });
  }

  protected openAdd(): void {
    this.adding.set(true);
    // The input exists once the view has been checked.
    setTimeout(() => this.#host.nativeElement.querySelector<HTMLInputElement>('.add-input')?.focus());
  }

  protected pinTyped(text: string): void {
    this.adding.set(false);
    const command = text.trim();
    if (command !== '') void this.#pin(command);
  }

  protected unpin(command: string): void {
    const id = this.profileId();
    if (id !== null) void this.#profiles.removeQuickCommand(id, command);
  }

  async #pin(command: string): Promise<void> {
    this.ghost.set(null);
    const id = this.profileId();
    if (id === null || !(await this.#profiles.addQuickCommand(id, command))) return;
    this.justPinned.set(command);
    if (this.#pinnedTimer !== null) clearTimeout(this.#pinnedTimer);
    this.#pinnedTimer = setTimeout(() => {
      this.#pinnedTimer = null;
      this.justPinned.set(null);
    }, PINNED_HIGHLIGHT_MS);
  }

  /** "Relancer": a new shell on the same connection, on a clean screen. */
  restart(): void {
    this.#terminal?.reset();
    void this.#start();
  }

  #destroy(): void {
    this.#destroyed = true;
    this.#observer?.disconnect();
    this.#stopLookWatch?.();
    this.#acks.dispose();
    this.#carrier.reset();
    this.#clearTimer('equip');
    this.#clearTimer('giveUp');
    this.#clearTimer('refresh');
    if (this.#pinnedTimer !== null) clearTimeout(this.#pinnedTimer);
    const terminalId = this.terminalId();
    if (terminalId !== null) this.#shell.close(terminalId);
    this.#blocks?.dispose();
    this.#links?.dispose();
    this.#terminal?.dispose();
    this.#terminal = null;
  }
}
