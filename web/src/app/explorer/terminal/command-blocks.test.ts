import { describe, expect, it, vi } from 'vitest';
import type { Terminal } from '@xterm/xterm';
import {
  COPIED_MS,
  CommandBlocks,
  TICKET_ROWS,
  commandOfRows,
  gutterElement,
  ticketText,
  type BlockActions,
} from './command-blocks';

describe('commandOfRows', () => {
  it.each([
    ['cut at the known prompt end', [{ text: 'srv ~ $ ls -la', wrapped: false }], 8, 'ls -la'],
    ['prompt end unknown: up to "$ "', [{ text: 'me@srv:~$ make all', wrapped: false }], null, 'make all'],
    ['prompt end unknown: "# " of root', [{ text: 'root@srv:/# id', wrapped: false }], null, 'id'],
    ['prompt end unknown: "\u276F "', [{ text: '~/src \u276F git status', wrapped: false }], null, 'git status'],
    ['the first prompt character wins', [{ text: '% echo a > b', wrapped: false }], null, 'echo a > b'],
    [
      'a wrapped row joins directly',
      [
        { text: '$ echo abcdef', wrapped: false },
        { text: 'ghij', wrapped: true },
      ],
      2,
      'echo abcdefghij',
    ],
    [
      'a continued line keeps its line feed',
      [
        { text: '$ for f in *; do', wrapped: false },
        { text: '> echo "$f"; done', wrapped: false },
      ],
      2,
      'for f in *; do\n> echo "$f"; done',
    ],
    ['blanks around are trimmed', [{ text: '$    top   ', wrapped: false }], 1, 'top'],
    ['nothing typed', [{ text: '$ ', wrapped: false }], 2, ''],
  ])('%s', (_, rows, promptX, command) => {
    expect(commandOfRows(rows, promptX)).toBe(command);
  });
});

describe('ticketText', () => {
  it('is a fenced console excerpt with the command, its code and its duration', () => {
    expect(ticketText('ls /nope', 2, '1,5 s', ['ls: cannot access'])).toBe(
      '```console\n$ ls /nope   # exit 2 · 1,5 s\nls: cannot access\n```',
    );
  });

  it(`keeps at most ${TICKET_ROWS} output rows`, () => {
    const rows = Array.from({ length: TICKET_ROWS + 5 }, (_, i) => `row ${i}`);
    const lines = ticketText('seq', 0, '12 ms', rows).split('\n');
    expect(lines).toHaveLength(TICKET_ROWS + 3);
    expect(lines.at(-2)).toBe(`row ${TICKET_ROWS - 1}`);
  });
});

function actions(overrides: Partial<BlockActions> = {}): BlockActions {
  return {
    roundPrompt: () => false,
    labels: { rerun: 'Relancer la commande', copy: 'Copier pour un ticket', pin: 'Épingler aux commandes rapides' },
    duration: (ms) => `${ms} ms`,
    rerun: vi.fn(),
    copy: vi.fn(async () => true),
    canPin: () => true,
    pin: vi.fn(),
    previewPin: vi.fn(),
    ...overrides,
  };
}

const buttons = (element: HTMLElement) =>
  [...element.querySelectorAll<HTMLButtonElement>('.cb-acts button')].map((b) => b.getAttribute('data-testid'));

describe('gutterElement', () => {
  it.each([
    ['a command with pinning', 'make', true, ['command-block-rerun', 'command-block-copy', 'command-block-pin']],
    ['no profile to pin to', 'make', false, ['command-block-rerun', 'command-block-copy']],
    ['an empty command has no actions', '', true, []],
  ])('%s', (_, command, canPin, expected) => {
    const element = document.createElement('div');
    gutterElement(element, { command, code: 0, duration: '3 ms' }, actions({ canPin: () => canPin }), () => '');
    expect(buttons(element)).toEqual(expected);
  });

  it('draws the verdict: a tick, or a cross with the code', () => {
    const ok = document.createElement('div');
    gutterElement(ok, { command: 'true', code: 0, duration: '3 ms' }, actions(), () => '');
    expect(ok.querySelector('.cb-verdict--ok')).not.toBeNull();
    expect(ok.querySelector('.cb-code')).toBeNull();
    const ko = document.createElement('div');
    gutterElement(ko, { command: 'false', code: 127, duration: '1,5 s' }, actions(), () => '');
    expect(ko.querySelector('.cb-verdict--ko .cb-code')?.textContent).toBe('127');
    expect(ko.querySelector('.cb-time')?.textContent).toBe('1,5 s');
  });

  it('reruns, pins and previews the pin with its command; presses never reach the emulator', () => {
    const given = actions();
    const emulator = document.createElement('div');
    const element = document.createElement('div');
    emulator.append(element);
    const reached = vi.fn();
    emulator.addEventListener('mousedown', reached);
    emulator.addEventListener('click', reached);
    gutterElement(element, { command: 'df -h', code: 0, duration: '3 ms' }, given, () => '');
    const [rerun, , pin] = element.querySelectorAll<HTMLButtonElement>('.cb-acts button');
    rerun.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    rerun.click();
    pin.dispatchEvent(new MouseEvent('mouseenter'));
    pin.dispatchEvent(new MouseEvent('mouseleave'));
    pin.click();
    expect(given.rerun).toHaveBeenCalledWith('df -h');
    expect(given.pin).toHaveBeenCalledWith('df -h');
    expect(vi.mocked(given.previewPin).mock.calls).toEqual([['df -h'], [null]]);
    expect(reached).not.toHaveBeenCalled();
  });

  it.each([
    ['a copy that worked shows a tick for a moment', true, 'check'],
    ['a refused copy shows nothing', false, 'copy'],
  ])('%s', async (_, copied, shown) => {
    vi.useFakeTimers();
    try {
      const copy = vi.fn(async () => copied);
      const element = document.createElement('div');
      gutterElement(element, { command: 'uptime', code: 0, duration: '3 ms' }, actions({ copy }), () => 'TICKET');
      const button = element.querySelector<HTMLButtonElement>('[data-testid="command-block-copy"]')!;
      button.click();
      await vi.advanceTimersByTimeAsync(0);
      expect(copy).toHaveBeenCalledWith('TICKET');
      expect(button.getAttribute('data-icon')).toBe(shown);
      await vi.advanceTimersByTimeAsync(COPIED_MS);
      expect(button.getAttribute('data-icon')).toBe('copy');
    } finally {
      vi.useRealTimers();
    }
  });
});

/**
 * The little of the emulator the blocks use: one normal screen, the prompt's row drawn with the palette backgrounds of
 * `backgrounds` (−1: none), markers at the cursor's row, decorations that render at once into an element, and the
 * parses of output run by `parsed`. `fail` names the call that throws.
 */
function emulator(fail: 'marker' | 'decoration' | 'render' | null) {
  const calls = { markers: 0, decorations: 0 };
  const cursor = { x: 4, y: 0 };
  const screen = { prompt: '$ ls' };
  const backgrounds: number[] = [];
  const decorated: { x?: number; width?: number; element: HTMLElement }[] = [];
  let onParsed: (() => void) | null = null;
  const marker = () => {
    if (fail === 'marker' && calls.markers > 0) throw new Error('marker refused');
    calls.markers++;
    const line = cursor.y;
    return { line, isDisposed: false, dispose: () => {} };
  };
  const terminal = {
    cols: 80,
    buffer: {
      active: {
        type: 'normal',
        baseY: 0,
        get cursorX() {
          return cursor.x;
        },
        get cursorY() {
          return cursor.y;
        },
        getLine: (row: number) => ({
          translateToString: () => (row === 0 ? screen.prompt : 'out'),
          isWrapped: false,
          length: row === 0 ? backgrounds.length : 0,
          getCell: (x: number) => ({ isBgPalette: () => backgrounds[x] >= 0, getBgColor: () => backgrounds[x] }),
        }),
      },
    },
    registerMarker: marker,
    onWriteParsed: (listener: () => void) => {
      onParsed = listener;
      return { dispose: () => (onParsed = onParsed === listener ? null : onParsed) };
    },
    registerDecoration: (options: { x?: number; width?: number }) => {
      if (fail === 'decoration') throw new Error('decoration refused');
      calls.decorations++;
      return {
        dispose: () => {},
        onRender: (render: (element: HTMLElement) => void) => {
          if (fail === 'render') throw new Error('render failed');
          const element = document.createElement('div');
          decorated.push({ x: options.x, width: options.width, element });
          render(element);
        },
      };
    },
  };
  const parsed = () => onParsed?.();
  return { terminal: terminal as unknown as Terminal, calls, cursor, screen, backgrounds, decorated, parsed };
}

/** A prompt, a command with one output row, its end with `code` after 12 ms. */
function runCommand(blocks: CommandBlocks, cursor: { x: number; y: number }, code = 1): void {
  cursor.y = 0;
  blocks.prompt();
  blocks.input();
  cursor.y = 1;
  blocks.start();
  cursor.y = 2;
  blocks.end(code, 12);
}

describe('the round prompt', () => {
  it.each([
    ['rounds each run of one palette background once the prompt is drawn', true, 3],
    ['leaves the prompt as it is in the other shapes', false, 0],
  ])('%s', (_, round, segments) => {
    const { terminal, backgrounds, decorated, parsed } = emulator(null);
    const blocks = new CommandBlocks(terminal, actions({ roundPrompt: () => round }));
    blocks.prompt();
    parsed();
    expect(decorated).toEqual([]);
    // Drawn: black host, blue user, bright black path; a true-colour cell and blanks belong to none.
    backgrounds.push(0, 0, 0, -1, 4, 4, -1, 8, 8, 8, 200, -1);
    parsed();
    parsed();
    const seen = decorated.map(({ x, width, element }) => [x, width, element.className, element.style.cssText]);
    expect(seen).toEqual(
      [
        [0, 3, 'cb-seg', '--seg: var(--term-black);'],
        [4, 2, 'cb-seg', '--seg: var(--term-blue);'],
        [7, 3, 'cb-seg', '--seg: var(--term-bright-black);'],
      ].slice(0, segments),
    );
  });
});

describe('branch labels', () => {
  type Status = [branch: string, root: string | null, asked: string];
  const main: Status = ['main', '/srv/app', '/srv/app'];
  const dev: Status = ['dev', '/srv/app', '/srv/app'];
  // A successful command of 12 ms needs 9 cells; "dev" takes 6 more.
  const wide = `$ git switch dev${' '.repeat(40)}`;

  it.each<[string, Status[], Status, string, string | null]>([
    ['a switch after a known branch is labelled', [main], dev, wide, 'dev'],
    ['the first status heard labels nothing', [], dev, wide, null],
    ['the same branch again labels nothing', [main], main, wide, null],
    ['entering a work tree is no switch', [['', null, '/srv']], main, wide, null],
    ['leaving one labels nothing', [main], ['', null, '/tmp'], wide, null],
    ['a line without room for it beside the verdict', [main], dev, `$ git switch dev${' '.repeat(14)}`, null],
  ])('%s', (_, before, status, prompt, label) => {
    const { terminal, cursor, screen, decorated } = emulator(null);
    const blocks = new CommandBlocks(terminal, actions());
    for (const seen of before) blocks.markBranch(...seen);
    screen.prompt = prompt;
    runCommand(blocks, cursor, 0);
    blocks.noteCwd('/srv/app');
    blocks.markBranch(...status);
    const labels = decorated.filter(({ element }) => element.classList.contains('cb-branch'));
    expect(labels.map(({ x, width, element }) => [x, width, element.textContent])).toEqual(
      label === null ? [] : [[10, label.length + 3, label]],
    );
  });

  it('waits for a status of the folder the command ended in, and labels its block once', () => {
    const { terminal, cursor, screen, decorated } = emulator(null);
    const blocks = new CommandBlocks(terminal, actions());
    blocks.markBranch(...main);
    screen.prompt = wide;
    runCommand(blocks, cursor, 0);
    blocks.noteCwd('/srv/app/src');
    // The explorer's repository elsewhere says nothing of this block.
    blocks.markBranch('other', '/home/me/site', '/home/me/site');
    blocks.markBranch('dev', '/srv/app', '/srv/app/src');
    blocks.markBranch('feature', '/srv/app', '/srv/app/src');
    const labels = decorated.filter(({ element }) => element.classList.contains('cb-branch'));
    expect(labels.map(({ element }) => element.textContent)).toEqual(['dev']);
  });
});

describe('CommandBlocks switched off by an error', () => {
  it('draws a block when nothing fails', () => {
    const { terminal, calls, cursor } = emulator(null);
    const blocks = new CommandBlocks(terminal, actions());
    runCommand(blocks, cursor);
    expect(blocks.disabled).toBe(false);
    expect(calls.decorations).toBe(2);
  });

  it.each([
    ['a marker refused when the command starts', 'marker'],
    ['a decoration refused when it ends', 'decoration'],
    ['a decoration that fails to draw', 'render'],
  ] as const)('%s: said once, and nothing more is asked of the emulator', (_, fail) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { terminal, calls, cursor } = emulator(fail);
    const blocks = new CommandBlocks(terminal, actions());
    expect(() => runCommand(blocks, cursor)).not.toThrow();
    expect(blocks.disabled).toBe(true);
    const asked = { ...calls };
    // The terminal goes on: every later call is a no-op, the failure is not written again.
    expect(() => {
      runCommand(blocks, cursor);
      blocks.hover(0);
      blocks.markBranch('main', '/srv', '/srv');
      blocks.reset();
      blocks.dispose();
    }).not.toThrow();
    expect(calls).toEqual(asked);
    expect(error).toHaveBeenCalledTimes(1);
    expect(error.mock.calls[0][0]).toBe('Blocs de commande désactivés');
    error.mockRestore();
  });
});
