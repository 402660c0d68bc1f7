// Each command of an integrated shell drawn as a block: a frame over its rows and, at the right end of its prompt
// line, its verdict (a tick, or a cross and the exit code) and how long it ran. Built from the shell's prompt, start and
// end markers; the pane's own commands (a followed folder, a prompt change) leave no block.
import type { IDecoration, IDisposable, IMarker, Terminal } from '@xterm/xterm';
import { iconSvg } from '../../core/controls/icon';
import { CORE_ICONS } from '../../core/controls/icons-core';
import { fileLineLinks } from './shell-texts';

export const MAX_BLOCKS = 100;
export const GUTTER_CELLS = 22;

interface Block {
  prompt: IMarker;
  output: IMarker | null;
  decorations: IDecoration[];
  cwd: string | null;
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

export class CommandBlocks {
  #blocks: Block[] = [];
  #current: Block | null = null;
  #lastEnded: Block | null = null;
  #lastBranch: string | undefined = undefined;

  constructor(
    private readonly terminal: Terminal,
    private readonly duration: (ms: number) => string,
  ) {}

  /** A prompt starts: a block opens at the cursor's line (never on the alternate screen). */
  prompt(): void {
    if (this.terminal.buffer.active.type !== 'normal') return;
    this.discard();
    this.#current = { prompt: this.terminal.registerMarker(0), output: null, decorations: [], cwd: null };
  }

  /** The command started: its output begins on the cursor's line. */
  start(): void {
    const block = this.#current;
    if (!block || block.output || this.terminal.buffer.active.type !== 'normal') return;
    block.output = this.terminal.registerMarker(0);
  }

  /** The command ended with `code` after `ms`. */
  end(code: number, ms: number): void {
    const block = this.#current;
    this.#current = null;
    if (!block) return;
    if (!block.output || block.prompt.isDisposed || block.prompt.line < 0) {
      this.#release(block);
      return;
    }
    const buffer = this.terminal.buffer.active;
    const lastOutputRow = buffer.baseY + buffer.cursorY - 1;
    const lines = Math.max(1, lastOutputRow - block.prompt.line + 1);
    this.#decorate(block, code, this.duration(ms), lines);
    this.#blocks.push(block);
    while (this.#blocks.length > MAX_BLOCKS) {
      const oldest = this.#blocks.shift();
      if (oldest) this.#release(oldest);
    }
    this.#lastEnded = block;
  }

  /** The open block was the pane's own command: nothing of it stays. */
  discard(): void {
    if (this.#current) this.#release(this.#current);
    this.#current = null;
  }

  /** The last finished block takes the first folder reported after it. */
  noteCwd(folder: string): void {
    if (this.#lastEnded && this.#lastEnded.cwd === null) this.#lastEnded.cwd = folder;
  }

  /** A git status: a changed branch labels the block of the command that changed it. */
  markBranch(branch: string, root: string | null, asked: string): void {
    const block = this.#lastEnded;
    if (block?.cwd != null && !statusConcerns(block.cwd, root, asked)) return;
    const previous = this.#lastBranch;
    this.#lastBranch = branch;
    this.#lastEnded = null;
    if (!block || previous === undefined || branch === '' || branch === previous) return;
    const label = this.terminal.registerDecoration({
      marker: block.prompt,
      anchor: 'right',
      x: GUTTER_CELLS + 1,
      width: [...branch].length + 3,
    });
    if (!label) return;
    block.decorations.push(label);
    label.onRender((element) => {
      if (element.childElementCount > 0) return;
      element.classList.add('cb-branch');
      element.textContent = `⎇ ${branch}`;
    });
  }

  reset(): void {
    for (const block of this.#blocks) this.#release(block);
    this.#blocks = [];
    this.discard();
    this.#lastEnded = null;
    this.#lastBranch = undefined;
  }

  dispose(): void {
    this.reset();
  }

  #decorate(block: Block, code: number, duration: string, lines: number): void {
    const frame = this.terminal.registerDecoration({
      marker: block.prompt,
      width: this.terminal.cols,
      height: lines,
      layer: 'bottom',
    });
    if (frame) {
      block.decorations.push(frame);
      frame.onRender((element) => {
        element.classList.add('cb-frame');
        element.classList.toggle('cb-frame--ko', code !== 0);
      });
    }
    const gutter = this.terminal.registerDecoration({ marker: block.prompt, anchor: 'right', width: GUTTER_CELLS });
    if (!gutter) return;
    block.decorations.push(gutter);
    const fit = this.#gutterFit(block.prompt.line, gutterNeed(code, duration));
    gutter.onRender((element) => {
      if (element.childElementCount > 0) return;
      element.classList.add('cb-gutter', `cb-gutter--${fit}`);
      element.setAttribute('data-testid', 'command-block');
      const verdict = document.createElement('span');
      verdict.className = code === 0 ? 'cb-verdict cb-verdict--ok' : 'cb-verdict cb-verdict--ko';
      verdict.append(iconSvg(document, CORE_ICONS[code === 0 ? 'check' : 'x'], 12));
      if (code !== 0) {
        const codeText = document.createElement('span');
        codeText.className = 'cb-code';
        codeText.textContent = String(code);
        verdict.append(codeText);
      }
      const time = document.createElement('span');
      time.className = 'cb-time';
      time.textContent = duration;
      element.append(verdict, time);
    });
  }

  /** Full when the prompt line leaves room for everything, compact from 3 free cells, else hidden until hovered. */
  #gutterFit(row: number, need: number): 'full' | 'compact' | 'hidden' {
    const text = this.terminal.buffer.active.getLine(row)?.translateToString(false) ?? '';
    const free = text.length - text.trimEnd().length;
    if (free >= need) return 'full';
    return free >= 3 ? 'compact' : 'hidden';
  }

  #release(block: Block): void {
    for (const decoration of block.decorations) decoration.dispose();
    block.decorations = [];
    block.prompt.dispose();
    block.output?.dispose();
    if (this.#lastEnded === block) this.#lastEnded = null;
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
