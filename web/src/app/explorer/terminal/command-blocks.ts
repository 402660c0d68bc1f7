// Each command of an integrated shell drawn as a block: a frame over its rows and, at the right end of its prompt
// line, its actions (run again, copy for a ticket, pin), its verdict (a tick, or a cross and the exit code) and how
// long it ran. Built from the shell's prompt, start and end markers; the pane's own commands (a followed folder, a
// prompt change) leave no block.
import type { IDecoration, IDisposable, IMarker, Terminal } from '@xterm/xterm';
import { iconSvg } from '../../core/controls/icon';
import { CORE_ICONS } from '../../core/controls/icons-core';
import { fileLineLinks } from './shell-texts';

export const MAX_BLOCKS = 100;
export const GUTTER_CELLS = 22;
/** Output rows a ticket takes at most. */
export const TICKET_ROWS = 300;
/** How long the copy button shows its tick. */
export const COPIED_MS = 1200;
/** Parses of output after a prompt during which the column where typing starts, and the round segments, are looked for. */
const PROMPT_PARSES = 3;
/** The emulator's sixteen palette colours, by index, as the page's `--term-*` variables name them. */
export const PALETTE_NAMES = [
  'black',
  'red',
  'green',
  'yellow',
  'blue',
  'magenta',
  'cyan',
  'white',
  'bright-black',
  'bright-red',
  'bright-green',
  'bright-yellow',
  'bright-blue',
  'bright-magenta',
  'bright-cyan',
  'bright-white',
];

interface Block {
  prompt: IMarker;
  promptX: number | null;
  output: IMarker | null;
  command: string;
  outputRows: number;
  decorations: IDecoration[];
  elements: HTMLElement[];
  cwd: string | null;
  /** Cells the gutter needs, and blank cells at the end of the prompt line, once the block ended. */
  need: number;
  free: number;
}

/** What the pane gives the blocks: its labels and what their buttons do. */
export interface BlockActions {
  labels: { rerun: string; copy: string; pin: string };
  duration(ms: number): string;
  rerun(command: string): void;
  copy(text: string): Promise<boolean>;
  canPin(): boolean;
  /** The prompt is drawn as segments with rounded ends. */
  roundPrompt(): boolean;
  pin(command: string): void;
  previewPin(command: string | null): void;
}

/** One screen row: its text and whether it continues the row above (a wrapped line). */
export interface ScreenRow {
  text: string;
  wrapped: boolean;
}

const PROMPT_END = /^.*?[$#%\u203A\u276F>]\s/u;

/**
 * The command typed on a block's prompt: its rows from the prompt line to the row before the output, the first cut
 * at `promptX` (unknown: everything up to the first prompt character and a blank removed), wrapped rows joined
 * directly, others with a line feed.
 */
export function commandOfRows(rows: readonly ScreenRow[], promptX: number | null): string {
  let text = '';
  rows.forEach((row, index) => {
    let line = row.text;
    if (index === 0) line = promptX !== null ? line.slice(promptX) : line.replace(PROMPT_END, '');
    text += index === 0 || row.wrapped ? line : `\n${line}`;
  });
  return text.trim();
}

/** A fenced console excerpt of a finished command, for a ticket. */
export function ticketText(command: string, code: number, duration: string, output: readonly string[]): string {
  return ['```console', `$ ${command}   # exit ${code} · ${duration}`, ...output.slice(0, TICKET_ROWS), '```'].join(
    '\n',
  );
}

/** The cells of a gutter: the actions, the verdict and the duration. Presses on it never reach the emulator. */
export function gutterElement(
  element: HTMLElement,
  block: { command: string; code: number; duration: string },
  actions: BlockActions,
  ticket: () => string,
): void {
  const doc = element.ownerDocument;
  for (const kind of ['mousedown', 'mouseup', 'pointerdown', 'pointerup', 'click', 'dblclick', 'wheel']) {
    element.addEventListener(kind, (event) => event.stopPropagation());
  }
  const acts = doc.createElement('span');
  acts.className = 'cb-acts';
  const show = (self: HTMLElement, icon: string) => self.replaceChildren(iconSvg(doc, CORE_ICONS[icon], 12));
  const button = (name: string, label: string, icon: string, run: (self: HTMLButtonElement) => void) => {
    const self = doc.createElement('button');
    self.type = 'button';
    self.className = `cb-act cb-${name}`;
    self.title = label;
    self.setAttribute('aria-label', label);
    self.setAttribute('data-testid', `command-block-${name}`);
    self.setAttribute('data-icon', icon);
    show(self, icon);
    self.addEventListener('click', (event) => {
      event.preventDefault();
      run(self);
    });
    acts.append(self);
    return self;
  };
  if (block.command !== '') {
    button('rerun', actions.labels.rerun, 'rotate-ccw', () => actions.rerun(block.command));
    button('copy', actions.labels.copy, 'copy', (self) => {
      void actions.copy(ticket()).then((ok) => {
        if (!ok) return;
        self.setAttribute('data-icon', 'check');
        show(self, 'check');
        setTimeout(() => {
          self.setAttribute('data-icon', 'copy');
          show(self, 'copy');
        }, COPIED_MS);
      });
    });
    if (actions.canPin()) {
      const pin = button('pin', actions.labels.pin, 'plus', () => actions.pin(block.command));
      pin.addEventListener('mouseenter', () => actions.previewPin(block.command));
      pin.addEventListener('mouseleave', () => actions.previewPin(null));
    }
  }
  const verdict = doc.createElement('span');
  verdict.className = block.code === 0 ? 'cb-verdict cb-verdict--ok' : 'cb-verdict cb-verdict--ko';
  verdict.append(iconSvg(doc, CORE_ICONS[block.code === 0 ? 'check' : 'x'], 12));
  if (block.code !== 0) {
    const codeText = doc.createElement('span');
    codeText.className = 'cb-code';
    codeText.textContent = String(block.code);
    verdict.append(codeText);
  }
  const time = doc.createElement('span');
  time.className = 'cb-time';
  time.textContent = block.duration;
  element.append(acts, verdict, time);
}

/** Whether a git status concerns the folder a block ended in: its root holds it, or it was asked for that folder. */
export function statusConcerns(folder: string, root: string | null, asked: string): boolean {
  if (root === null || root === '') return asked === folder;
  const base = root.replace(/\/+$/, '') || '/';
  return folder === base || folder.startsWith(base === '/' ? '/' : `${base}/`);
}

/** Cells the gutter needs: the verdict (and code), a blank, the duration, and two cells of margin. */
export function gutterNeed(code: number, duration: string): number {
  const verdict = code === 0 ? 1 : 2 + String(code).length;
  return verdict + 1 + duration.length + 2;
}

/** Full when the prompt line leaves room for everything, compact from 3 free cells, else hidden until hovered. */
function gutterFit(free: number, need: number): 'full' | 'compact' | 'hidden' {
  if (free >= need) return 'full';
  return free >= 3 ? 'compact' : 'hidden';
}

export class CommandBlocks {
  #blocks: Block[] = [];
  #current: Block | null = null;
  #lastEnded: Block | null = null;
  #lastBranch: string | undefined = undefined;
  #hovered: Block | null = null;
  #watch: IDisposable | null = null;
  /** Set by the first error inside the blocks: from then on the terminal goes on without them. */
  #disabled = false;
  #depth = 0;

  constructor(
    private readonly terminal: Terminal,
    private readonly actions: BlockActions,
  ) {}

  /** A prompt starts: a block opens at the cursor's line (never on the alternate screen). */
  prompt(): void {
    this.#safely(() => {
      if (this.terminal.buffer.active.type !== 'normal') return;
      this.discard();
      const block: Block = {
        prompt: this.terminal.registerMarker(0),
        promptX: null,
        output: null,
        command: '',
        outputRows: 0,
        decorations: [],
        elements: [],
        cwd: null,
        need: 0,
        free: 0,
      };
      this.#current = block;
      // The prompt is drawn by the output that follows its marker: where the cursor rests after it is where typing starts.
      let parses = 0;
      let promptEndKnown = false;
      let rounded = !this.actions.roundPrompt();
      this.#watch = this.terminal.onWriteParsed(() =>
        this.#safely(() => {
          parses++;
          if (this.#current !== block) {
            this.#stopWatch();
            return;
          }
          if (!rounded) rounded = this.#roundSegments(block);
          if (!promptEndKnown) {
            if (block.output || block.promptX !== null || !this.#onPromptLine(block)) {
              promptEndKnown = true;
            } else {
              const x = this.terminal.buffer.active.cursorX;
              if (x > 0) block.promptX = x;
              promptEndKnown = block.promptX !== null;
            }
          }
          if ((promptEndKnown && rounded) || parses >= PROMPT_PARSES) this.#stopWatch();
        }),
      );
    });
  }

  /** A key was sent: while the prompt's end is unknown and the cursor is still on its line, it is here. */
  input(): void {
    this.#safely(() => {
      const block = this.#current;
      if (!block || block.output || block.promptX !== null || !this.#onPromptLine(block)) return;
      block.promptX = this.terminal.buffer.active.cursorX;
    });
  }

  /** The command started: its output begins on the cursor's line; the command is read from the rows above. */
  start(): void {
    this.#safely(() => {
      const block = this.#current;
      if (!block || block.output || this.terminal.buffer.active.type !== 'normal') return;
      this.#stopWatch();
      block.output = this.terminal.registerMarker(0);
      const buffer = this.terminal.buffer.active;
      const rows: ScreenRow[] = [];
      for (let row = block.prompt.line; row >= 0 && row < block.output.line; row++) {
        const line = buffer.getLine(row);
        rows.push({ text: line?.translateToString(true) ?? '', wrapped: line?.isWrapped ?? false });
      }
      block.command = commandOfRows(rows, block.promptX);
    });
  }

  /** The command ended with `code` after `ms`. */
  end(code: number, ms: number): void {
    this.#safely(() => {
      const block = this.#current;
      this.#current = null;
      this.#stopWatch();
      if (!block) return;
      if (!block.output || block.prompt.isDisposed || block.prompt.line < 0) {
        this.#release(block);
        return;
      }
      const buffer = this.terminal.buffer.active;
      const lastOutputRow = buffer.baseY + buffer.cursorY - 1;
      const lines = Math.max(1, lastOutputRow - block.prompt.line + 1);
      block.outputRows = Math.max(0, lastOutputRow - block.output.line + 1);
      this.#decorate(block, code, this.actions.duration(ms), lines);
      this.#blocks.push(block);
      while (this.#blocks.length > MAX_BLOCKS) {
        const oldest = this.#blocks.shift();
        if (oldest) this.#release(oldest);
      }
      this.#lastEnded = block;
    });
  }

  /** The open block was the pane's own command: nothing of it stays. */
  discard(): void {
    this.#safely(() => {
      this.#stopWatch();
      if (this.#current) this.#release(this.#current);
      this.#current = null;
    });
  }

  /** The pointer is over buffer row `row` (−1: outside): the block holding it is highlighted. */
  hover(row: number): void {
    this.#safely(() => {
      const block =
        row < 0
          ? null
          : (this.#blocks.find((candidate) => {
              const first = candidate.prompt.line;
              const last = candidate.output ? candidate.output.line + Math.max(candidate.outputRows, 1) - 1 : first;
              return first >= 0 && row >= first && row <= last;
            }) ?? null);
      if (block === this.#hovered) return;
      for (const element of this.#hovered?.elements ?? []) element.classList.remove('cb-on');
      this.#hovered = block;
      for (const element of block?.elements ?? []) element.classList.add('cb-on');
    });
  }

  /** The last finished block takes the first folder reported after it. */
  noteCwd(folder: string): void {
    this.#safely(() => {
      if (this.#lastEnded && this.#lastEnded.cwd === null) this.#lastEnded.cwd = folder;
    });
  }

  /** A git status: a changed branch labels the block of the command that changed it. */
  markBranch(branch: string, root: string | null, asked: string): void {
    this.#safely(() => {
      const block = this.#lastEnded;
      if (block?.cwd != null && !statusConcerns(block.cwd, root, asked)) return;
      const previous = this.#lastBranch;
      this.#lastBranch = branch;
      this.#lastEnded = null;
      // Entering a work tree, or the first status heard, is no switch.
      if (!block || !previous || branch === '' || branch === previous) return;
      const width = [...branch].length + 3;
      // Beside the verdict, where the actions show on hover; only on a line with room for both.
      if (block.free < block.need + width) return;
      const label = this.terminal.registerDecoration({
        marker: block.prompt,
        anchor: 'right',
        x: block.need + 1,
        width,
      });
      if (!label) return;
      block.decorations.push(label);
      label.onRender((element) =>
        this.#safely(() => {
          if (element.childElementCount > 0) return;
          element.classList.add('cb-branch');
          element.setAttribute('data-testid', 'command-block-branch');
          const name = element.ownerDocument.createElement('span');
          name.textContent = branch;
          element.append(iconSvg(element.ownerDocument, CORE_ICONS['git-branch'], 12), name);
          // Hidden with its block's highlight, which shows the actions in its place.
          if (!block.elements.includes(element)) block.elements.push(element);
        }),
      );
    });
  }

  reset(): void {
    this.#safely(() => {
      for (const block of this.#blocks) this.#release(block);
      this.#blocks = [];
      this.discard();
      this.#lastEnded = null;
      this.#lastBranch = undefined;
      this.#hovered = null;
    });
  }

  dispose(): void {
    this.reset();
  }

  /**
   * Runs one step of the blocks. The first error inside them switches them off for this terminal: written once to the
   * console, every decoration and marker released, every later call a no-op. Nested steps leave the catch to the
   * outermost, so a failed step never goes on.
   */
  #safely(step: () => void): void {
    if (this.#disabled) return;
    if (this.#depth > 0) return step();
    this.#depth++;
    try {
      step();
    } catch (error) {
      this.#switchOff(error);
    } finally {
      this.#depth--;
    }
  }

  #switchOff(error: unknown): void {
    this.#disabled = true;
    console.error('Blocs de commande désactivés', error);
    for (const block of [...this.#blocks, ...(this.#current ? [this.#current] : [])]) {
      try {
        this.#release(block);
      } catch {
        // What cannot be released goes with the terminal.
      }
    }
    try {
      this.#stopWatch();
    } catch {
      // As above.
    }
    this.#blocks = [];
    this.#current = null;
    this.#lastEnded = null;
    this.#hovered = null;
  }

  /** Whether an error switched the blocks off. */
  get disabled(): boolean {
    return this.#disabled;
  }

  #onPromptLine(block: Block): boolean {
    const buffer = this.terminal.buffer.active;
    return buffer.type === 'normal' && buffer.baseY + buffer.cursorY === block.prompt.line;
  }

  #stopWatch(): void {
    this.#watch?.dispose();
    this.#watch = null;
  }

  /** The ticket of a finished block: its command, verdict and output rows as they are on screen now. */
  #ticket(block: Block, code: number, duration: string): string {
    const buffer = this.terminal.buffer.active;
    const rows: string[] = [];
    const first = block.output?.line ?? -1;
    for (let row = first; first >= 0 && row < first + Math.min(block.outputRows, TICKET_ROWS); row++) {
      rows.push(buffer.getLine(row)?.translateToString(true) ?? '');
    }
    return ticketText(block.command, code, duration, rows);
  }

  #decorate(block: Block, code: number, duration: string, lines: number): void {
    const frame = this.terminal.registerDecoration({
      marker: block.prompt,
      width: this.terminal.cols,
      height: lines,
      // Over the text: the emulator's background is opaque, so nothing under it would show.
      layer: 'top',
    });
    if (frame) {
      block.decorations.push(frame);
      frame.onRender((element) =>
        this.#safely(() => {
          element.classList.add('cb-frame');
          element.classList.toggle('cb-frame--ko', code !== 0);
          if (!block.elements.includes(element)) block.elements.push(element);
        }),
      );
    }
    const gutter = this.terminal.registerDecoration({ marker: block.prompt, anchor: 'right', width: GUTTER_CELLS });
    if (!gutter) return;
    block.decorations.push(gutter);
    block.need = gutterNeed(code, duration);
    block.free = this.#freeCells(block.prompt.line);
    const fit = gutterFit(block.free, block.need);
    gutter.onRender((element) =>
      this.#safely(() => {
        if (element.childElementCount > 0) return;
        element.classList.add('cb-gutter', `cb-gutter--${fit}`);
        element.setAttribute('data-testid', 'command-block');
        gutterElement(element, { command: block.command, code, duration }, this.actions, () =>
          this.#ticket(block, code, duration),
        );
        if (!block.elements.includes(element)) block.elements.push(element);
      }),
    );
  }

  /**
   * Rounds the prompt's segments: each run of cells of one palette background (below 16) on the prompt line gets a
   * decoration of that colour, which the style sheet draws with rounded ends. False while the line holds none yet.
   */
  #roundSegments(block: Block): boolean {
    const line = this.terminal.buffer.active.getLine(block.prompt.line);
    if (!line) return false;
    const runs: { x: number; width: number; colour: number }[] = [];
    for (let x = 0; x < line.length; x++) {
      const cell = line.getCell(x);
      const colour = cell?.isBgPalette() ? cell.getBgColor() : -1;
      const last = runs.at(-1);
      if (colour < 0 || colour >= 16) continue;
      if (last && last.colour === colour && last.x + last.width === x) last.width++;
      else runs.push({ x, width: 1, colour });
    }
    for (const run of runs) {
      const segment = this.terminal.registerDecoration({ marker: block.prompt, x: run.x, width: run.width });
      if (!segment) continue;
      block.decorations.push(segment);
      segment.onRender((element) =>
        this.#safely(() => {
          element.classList.add('cb-seg');
          element.style.setProperty('--seg', `var(--term-${PALETTE_NAMES[run.colour]})`);
        }),
      );
    }
    return runs.length > 0;
  }

  /** Blank cells at the end of the row. */
  #freeCells(row: number): number {
    const text = this.terminal.buffer.active.getLine(row)?.translateToString(false) ?? '';
    return text.length - text.trimEnd().length;
  }

  #release(block: Block): void {
    for (const decoration of block.decorations) decoration.dispose();
    block.decorations = [];
    block.elements = [];
    block.prompt.dispose();
    block.output?.dispose();
    if (this.#lastEnded === block) this.#lastEnded = null;
    if (this.#hovered === block) this.#hovered = null;
  }
}

/**
 * The "path.ext:line" references of the rows as links, opening `open(path, line)`. Registered by the pane once a
 * file can be shown at a line.
 */
export function fileLineLinkProvider(terminal: Terminal, open: (path: string, line: number) => void): IDisposable {
  return terminal.registerLinkProvider({
    provideLinks(row, callback) {
      const line = terminal.buffer.active.getLine(row - 1)?.translateToString(true) ?? '';
      const links = fileLineLinks(line).map((link) => ({
        range: { start: { x: link.start + 1, y: row }, end: { x: link.end, y: row } },
        text: line.slice(link.start, link.end),
        activate: () => open(link.path, link.line),
      }));
      callback(links.length > 0 ? links : undefined);
    },
  });
}
