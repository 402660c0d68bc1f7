// The tab's terminal as it is painted, in the real window against the harness's sshd: lines of known text are
// screenshot from the display and their text pixels compared with their background pixels, in the light theme,
// then in the dark and contrast ones switched while the terminal is open. A finished command's gutter (its
// verdict and duration) is drawn at the right end of its prompt line, right of the prompt's last glyph.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, sshdSkip } from "./harness/server-fixtures.mjs";
import {
  el,
  fillInput,
  pasteIntoTerminal,
  pressKeys,
} from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const PANE = '[data-dock-panel="terminal"] [data-testid="terminal-pane"]';
const SAMPLE = "MMMMMMMM\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588";
/** The printf escapes of SAMPLE: the typed command does not hold the text its output draws. */
const SAMPLE_ESCAPED = "\\x4d".repeat(8) + "\\xe2\\x96\\x88".repeat(8);

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, {
    timeout,
    interval: 150,
    timeoutMsg: message,
  });
}

async function typeLine(app, line) {
  await pasteIntoTerminal(app, PANE, line);
  await app.browser.keys(["Enter"]);
}

/**
 * The emulator's screen and its cell height, for either renderer (the GPU one draws no rows in the page): the
 * emulator keeps its input field one cell high, at the cursor.
 */
async function geometry(app) {
  const found = await app.main.exec((pane) => {
    const screen = document
      .querySelector(`${pane} .xterm-screen`)
      ?.getBoundingClientRect();
    const field = document.querySelector(`${pane} .xterm-helper-textarea`);
    const cell = field ? parseFloat(field.style.height) : NaN;
    const column = field ? parseFloat(field.style.width) : NaN;
    if (!screen || !(cell > 0) || !(column > 0)) return null;
    return {
      left: screen.left,
      top: screen.top,
      width: screen.width,
      height: screen.height,
      cell,
      column,
    };
  }, PANE);
  // The field keeps no size while the emulator measures again (a theme change): the cells are the same.
  if (found) cells.set(app, found);
  return found ?? cells.get(app) ?? null;
}
const cells = new WeakMap();

/** Once the terminal is drawn and its shell has printed something on the first row. */
async function openTerminal(app) {
  await (await el(app, '[data-dock-tab="terminal"]')).click();
  await el(app, `${PANE} .xterm-screen`);
  await waitFor(
    app,
    async () => (await geometry(app)) !== null,
    "the terminal was not drawn",
  );
  await waitFor(
    app,
    async () => {
      const screen = await geometry(app);
      return (
        (await paintedIn(app, { ...screen, height: screen.cell })).extent > 0
      );
    },
    "no prompt was drawn",
  );
}

/** The theme chosen through the palette, as a user does, with the focus outside the terminal. */
async function chooseTheme(app, name, id) {
  await app.main.exec(() => document.activeElement?.blur());
  await pressKeys(app, { key: "k", ctrlKey: true });
  await el(app, '[data-testid="palette-field"]');
  await fillInput(app.main, '[data-testid="palette-field"]', `thème ${name}`);
  await waitFor(
    app,
    () =>
      app.main.exec(
        (wanted) =>
          document.querySelector('[data-testid="palette-row"]')?.dataset
            .command === wanted,
        id,
      ),
    `the palette did not offer ${id}`,
  );
  await app.browser.keys("Enter");
  await waitFor(
    app,
    async () =>
      (await app.main.exec(() =>
        document.documentElement.getAttribute("data-theme"),
      )) === id.slice(6),
    `${id} did not apply`,
  );
}

function luminance([r, g, b]) {
  const channel = (value) => {
    const c = value / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

/**
 * The painted colours of a box of the window: the background (the most frequent colour) and the text (the
 * colour farthest from it in contrast among those covering at least 2% of the box, so that anti-aliased edges do
 * not count), read from a screenshot of the display.
 */
async function paintedIn(app, box) {
  const origin = await app.main.rect();
  const x = Math.round(origin.x + box.left);
  const y = Math.round(origin.y + box.top);
  const width = Math.round(box.width);
  const height = Math.round(box.height);
  const raw = execFileSync("import", [
    "-display",
    app.display,
    "-window",
    "root",
    "-crop",
    `${width}x${height}+${x}+${y}`,
    "-depth",
    "8",
    "rgb:-",
  ]);
  const counts = new Map();
  for (let i = 0; i + 2 < raw.length; i += 3) {
    const key = (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const rgb = (key) => [(key >> 16) & 255, (key >> 8) & 255, key & 255];
  const sorted = [...counts.entries()].sort((a, b) => b[1] - a[1]);
  const background = rgb(sorted[0][0]);
  // The x (in the box) just right of the rightmost pixel that stands out from the background, or 0.
  let extent = 0;
  for (let i = 0; i + 2 < raw.length; i += 3) {
    const x = (i / 3) % width;
    if (
      x + 1 > extent &&
      contrast([raw[i], raw[i + 1], raw[i + 2]], background) > 1.15
    )
      extent = x + 1;
  }
  const least = (raw.length / 3) * 0.02;
  let text = background;
  let painted = 0;
  for (const [key, count] of sorted) {
    if (key !== sorted[0][0]) painted += count;
    if (
      count >= least &&
      contrast(rgb(key), background) > contrast(text, background)
    )
      text = rgb(key);
  }
  // The share of the box not in the background's colour.
  const coverage = painted / (raw.length / 3);
  return {
    background,
    text,
    ratio: contrast(text, background),
    coverage,
    extent,
  };
}

/** Prints the three sample lines (plain, ANSI white, ANSI black) on the first rows. */
async function printSamples(app) {
  await typeLine(
    app,
    `clear; printf '${SAMPLE_ESCAPED}\\n\\033[37m${SAMPLE_ESCAPED}\\033[0m\\n\\033[30m${SAMPLE_ESCAPED}\\033[0m\\n'`,
  );
}

/** The three sample lines as painted, once they are drawn. */
async function sampleContrasts(app, tag) {
  // Each row across the whole screen: the sample and the blank cells after it, less its top pixels, where a
  // command block's frame draws its rule.
  const measure = async (row) => {
    const screen = await geometry(app);
    const top = screen.top + row * screen.cell + 2;
    return paintedIn(app, {
      left: screen.left,
      top,
      width: screen.width,
      height: screen.cell - 2,
    });
  };
  // The prompt line goes once `clear` ran: then the first row holds the sample and nothing before it.
  let lines = null;
  await waitFor(
    app,
    async () => {
      lines = {
        plain: await measure(0),
        white: await measure(1),
        black: await measure(2),
      };
      const { column } = await geometry(app);
      // Sixteen cells wide, the sample's own width.
      return Object.values(lines).every(
        (line) => Math.abs(line.extent - 16 * column) <= column,
      );
    },
    `the sample lines were not drawn (${tag}): ${JSON.stringify(lines)}`,
  );
  return lines;
}

suite.test(
  "the terminal's text reads in the light theme, and in the dark and contrast ones switched while it is open",
  async (app) => {
    await connectByKey(app);
    await chooseTheme(app, "clair", "theme:light");
    await openTerminal(app);

    const results = {};
    await printSamples(app);
    results.light = await sampleContrasts(app, "light");
    // The light theme paints a light backdrop, not the emulator's black.
    assert.ok(
      luminance(results.light.plain.background) > 0.7,
      JSON.stringify(results.light),
    );
    for (const [theme, name] of [
      ["dark", "sombre"],
      ["contrast", "contraste"],
    ]) {
      await chooseTheme(app, name, `theme:${theme}`);
      // The open terminal repaints what it shows in the new colours, with nothing written to it meanwhile.
      await waitFor(
        app,
        async () => {
          results[theme] = await sampleContrasts(app, theme);
          return luminance(results[theme].plain.background) < 0.1;
        },
        `the open terminal kept its light backdrop in the ${theme} theme`,
      );
    }
    for (const [theme, lines] of Object.entries(results)) {
      assert.ok(
        lines.plain.ratio >= 4.5,
        `${theme}: plain text at ${lines.plain.ratio.toFixed(2)}:1 ${JSON.stringify(lines.plain)}`,
      );
      for (const colour of ["white", "black"]) {
        const line = lines[colour];
        assert.ok(
          line.ratio >= 3,
          `${theme}: ANSI ${colour} at ${line.ratio.toFixed(2)}:1 ${JSON.stringify(line)}`,
        );
      }
    }
  },
  { skip: sshdSkip },
);

suite.test(
  "a finished command's verdict and duration are drawn at the right end of its prompt line",
  async (app) => {
    await connectByKey(app);
    await openTerminal(app);
    await typeLine(app, "true");
    await waitFor(
      app,
      () =>
        app.main.exec(
          (pane) =>
            document.querySelector(
              `${pane} [data-testid="command-block"] .cb-verdict`,
            ) !== null,
          PANE,
        ),
      "the command got no block",
    );
    const gutter = await app.main.exec((pane) => {
      const last = [
        ...document.querySelectorAll(`${pane} [data-testid="command-block"]`),
      ].at(-1);
      const shown = [
        ...last.querySelectorAll(".cb-verdict, .cb-code, .cb-time"),
      ]
        .filter((part) => getComputedStyle(part).visibility !== "hidden")
        .map((part) => part.getBoundingClientRect())
        .filter((box) => box.width > 0);
      const row = last.getBoundingClientRect();
      // The line's end: the right edge of the block's frame, as wide as the emulator's columns.
      const frame = [...document.querySelectorAll(`${pane} .cb-frame`)]
        .at(-1)
        ?.getBoundingClientRect();
      return {
        box: row.toJSON(),
        end: frame?.right ?? null,
        top: row.top,
        height: row.height,
        left: Math.min(...shown.map((box) => box.left)),
        right: Math.max(...shown.map((box) => box.right)),
      };
    }, PANE);
    const screen = await geometry(app);
    // The prompt line as painted, left of the verdict, less its top pixels where the block's frame draws its rule:
    // its last glyph is the rightmost pixel standing out from the background.
    const band = { top: gutter.top + 2, height: gutter.height - 2 };
    const promptSide = await paintedIn(app, {
      left: screen.left,
      width: gutter.left - screen.left,
      ...band,
    });
    const after = await paintedIn(app, {
      left: gutter.right,
      width: screen.left + screen.width - gutter.right,
      ...band,
    });
    const detail = JSON.stringify({ gutter, screen, promptSide, after });
    assert.ok(
      promptSide.extent > 0,
      `no glyph of the prompt line was found left of the verdict: ${detail}`,
    );
    assert.equal(after.extent, 0, `glyphs lie right of the verdict: ${detail}`);
    // The gutter's box ends where the line does, and what it shows lies inside it.
    assert.ok(
      gutter.end !== null && Math.abs(gutter.box.right - gutter.end) <= 1,
      `the gutter is not at the line's end: ${detail}`,
    );
    assert.ok(
      gutter.left >= gutter.box.left && gutter.right <= gutter.box.right,
      `the verdict leaves its gutter: ${detail}`,
    );
    const glyphRight = screen.left + promptSide.extent;
    assert.ok(
      gutter.left - glyphRight >= screen.column / 2,
      `the verdict touches the prompt's last glyph: ${detail}`,
    );
  },
  { skip: sshdSkip },
);
