// What the window paints, in the real window against the harness's sshd: on each screen (connect page, explorer with
// the terminal, the preview and the git panel, Tornel with its console, settings, palette), in the light, dark and
// contrast themes, at 1280×800 and 1024×700, the root never overflows the window, every visible text meets its
// contrast (the terminals measured in the screenshot's pixels), every control of a panel lies inside the panel's box,
// and the command gutters sit right of the prompt; the dock's sizes survive five side-by-side cycles and a reset; no
// tooltip outlives a navigation; and the main path runs from the keyboard alone.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import {
  drawnRightEnd,
  groupSizes,
  headerControlFailures,
  keepNote,
  pixelContrast,
  rootOverflow,
  sizeChanges,
  textContrastFailures,
  textRect,
} from "./harness/painted.mjs";
import { connectTrusted, gitAs, homeOf, openSecondTabByPassword, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import {
  answerDialog,
  clickInPage,
  connectedId,
  el,
  fillForm,
  fillInput,
  pasteIntoTerminal,
  pressKeys,
  serverPath,
  serverRow,
  trustedHome,
  walkTo,
} from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const SIZES = [
  [1280, 800],
  [1024, 700],
];
const THEMES = ["light", "dark", "contrast"];
const TERMINAL = '[data-dock-panel="terminal"] [data-testid="terminal-pane"]';
const CONSOLE = '[data-testid="run-console"]';
const TERMINAL_MARK = "PAINTED-2-terminal";
const CONSOLE_MARK = "PAINTED-console-line";
const SCRIPT = `e2e-painted-${process.pid}.sh`;

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

const exists = (app, selector) => app.main.exec((css) => document.querySelector(css) !== null, selector);

/** The window resized (no window manager: the driver's rectangle is the window's), once the page has the new size. */
async function resize(app, [width, height]) {
  await app.main.select();
  await app.browser.setWindowRect(0, 0, width, height);
  await waitFor(
    app,
    async () => (await app.main.exec(() => [innerWidth, innerHeight])).join("x") === `${width}x${height}`,
    `the page did not take ${width}×${height}`,
  );
  // Two frames: the dock and the terminals lay themselves out after the resize.
  await app.main.exec(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

/** The theme chosen through the palette, as a user does, once the root wears it. */
async function useTheme(app, theme) {
  await app.main.exec(() => document.activeElement?.blur());
  await pressKeys(app, { key: "k", ctrlKey: true });
  await el(app, '[data-testid="palette-field"]');
  await fillInput(app.main, '[data-testid="palette-field"] input, input[data-testid="palette-field"]', "thème");
  await clickInPage(app.main, `[data-testid="palette-row"][data-command="theme:${theme}"]`);
  await waitFor(
    app,
    async () =>
      (await app.main.exec(() => document.documentElement.getAttribute("data-theme"))) === theme &&
      !(await exists(app, '[data-testid="command-palette"]')),
    `the ${theme} theme did not apply`,
  );
}

/**
 * The terminal's screen cleared and a line of known text echoed onto its first row, with the size the shell sees
 * written to a file: the emulator may draw on a canvas, so the row is found from its cells, not from the page.
 */
async function echoInTerminal(app, user) {
  const sizeFile = join(homeOf(user), `.e2e-painted-size-${process.pid}`);
  rmSync(sizeFile, { force: true });
  await pasteIntoTerminal(app, TERMINAL, `clear; echo PAINTED-$((1+1))-terminal; stty size > ~/.e2e-painted-size-${process.pid}`);
  await app.browser.keys(["Enter"]);
  await waitFor(app, async () => existsSync(sizeFile) && readFileSync(sizeFile, "utf8").trim() !== "", "the shell did not run the line");
  const [rows, cols] = readFileSync(sizeFile, "utf8").trim().split(/\s+/).map(Number);
  rmSync(sizeFile, { force: true });
  return { rows, cols };
}

/** The rectangle of the echoed text on the terminal's first row, from the size of its cells. */
const terminalMarkRect = (app, cells) =>
  app.main.exec(
    (pane, { width, height }, length) => {
      const screen = document.querySelector(`${pane} .xterm-screen`)?.getBoundingClientRect();
      if (!screen) return null;
      return { x: screen.left, y: screen.top, width: width * length, height, scale: devicePixelRatio };
    },
    TERMINAL,
    cells,
    TERMINAL_MARK.length,
  );

/** One cell of the terminal, in CSS pixels, from its screen and the size the shell reports. */
const cellSize = (app, { rows, cols }) =>
  app.main.exec(
    (pane, r, c) => {
      const screen = document.querySelector(`${pane} .xterm-screen`).getBoundingClientRect();
      return { width: screen.width / c, height: screen.height / r };
    },
    TERMINAL,
    rows,
    cols,
  );

/**
 * The command gutters drawn over their line's text. The emulator may draw on a canvas: the line's text ends where the
 * screenshot of its row, taken with the gutters hidden, last differs from the background.
 */
async function gutterFailures(app, cells) {
  const gutters = await app.main.exec((pane) => {
    const screen = document.querySelector(`${pane} .xterm-screen`).getBoundingClientRect();
    return [...document.querySelectorAll(`${pane} .cb-gutter`)]
      .map((gutter) => ({ box: gutter.getBoundingClientRect(), text: gutter.textContent.trim() }))
      .filter(({ box }) => box.width >= 1 && box.top >= screen.top && box.bottom <= screen.bottom + 1)
      .map(({ box, text }) => ({ left: box.left, middle: box.top + box.height / 2, text, screen: { left: screen.left, top: screen.top, width: screen.width } }));
  }, TERMINAL);
  if (gutters.length === 0) return ["no command gutter is drawn"];
  await app.main.exec((pane) => {
    for (const gutter of document.querySelectorAll(`${pane} .cb-gutter`)) gutter.style.visibility = "hidden";
    return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  }, TERMINAL);
  const failures = [];
  try {
    for (const { left, middle, text, screen } of gutters) {
      const row = Math.floor((middle - screen.top) / cells.height);
      const band = { x: screen.left, y: screen.top + row * cells.height + 1, width: screen.width, height: cells.height - 2, scale: 1 };
      const end = await drawnRightEnd(app.display, band);
      if (end !== null && left < screen.left + end - 0.5) {
        failures.push(`gutter "${text}" at x=${Math.round(left)} over its line's text ending at x=${Math.round(screen.left + end)}`);
      }
    }
  } finally {
    await app.main.exec((pane) => {
      for (const gutter of document.querySelectorAll(`${pane} .cb-gutter`)) gutter.style.removeProperty("visibility");
    }, TERMINAL);
  }
  return failures;
}

/**
 * The server list focused (where a few Tab presses bring it), its cursor cleared with Escape and moved down to the
 * row at `position` (1 for the first) with the arrow key.
 */
async function pickRow(app, position) {
  await app.main.exec(() => document.querySelector('[data-dock-panel="server"] [data-testid="server-list"]')?.focus());
  await app.browser.keys(["Escape"]);
  for (let step = 0; step < position; step++) await app.browser.keys(["ArrowDown"]);
}

/** Whether the condition holds within a few seconds: a key's effect is immediate, a miss is not worth 45 s. */
async function settles(app, condition) {
  try {
    await waitFor(app, condition, "", 8000);
    return true;
  } catch {
    return false;
  }
}

/** Whether GTK shows a tooltip window on the display. */
function tooltipShown(display) {
  const x11 = (tool, args) => execFileSync(tool, ["-display", display, ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  const ids = x11("xwininfo", ["-root", "-children"]).match(/^\s+0x[0-9a-f]+/gm) ?? [];
  return ids.some((id) => {
    const window = id.trim();
    try {
      if (!x11("xwininfo", ["-id", window]).includes("Map State: IsViewable")) return false;
      return x11("xprop", ["-id", window, "_NET_WM_WINDOW_TYPE"]).includes("_NET_WM_WINDOW_TYPE_TOOLTIP");
    } catch {
      return false; // gone between the listing and the question
    }
  });
}

const pointerAt = ({ x, y }, ...rest) => [
  {
    type: "pointer",
    id: "mouse",
    parameters: { pointerType: "mouse" },
    actions: [{ type: "pointerMove", origin: "viewport", x, y, duration: 0 }, ...rest],
  },
];

const centreOf = (app, selector) =>
  app.main.exec((css) => {
    const box = document.querySelector(css)?.getBoundingClientRect();
    return box ? { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) } : null;
  }, selector);

/**
 * The user with a shell that marks its commands (zsh), a repository to browse and a script for Tornel in the folder
 * it lists, both named for this run so that nothing else is touched.
 */
function serverFixture() {
  const user = env.VELMAR_SSH_ZSH_USER;
  const repo = remoteFolder(user, `e2e-painted-${process.pid}`, { "README.md": "painted\n", "inner/inside.txt": "inside\n" });
  gitAs(user, repo, "init", "-q", "-b", "main");
  writeFileSync(join(repo, "notes.txt"), "new\n");
  execFileSync("chown", ["-R", `${user}:`, repo]);
  const scripts = join(homeOf(user), "scripts");
  mkdirSync(scripts, { recursive: true });
  const script = join(scripts, SCRIPT);
  writeFileSync(script, `#!/bin/sh\necho ${CONSOLE_MARK}\n`);
  chmodSync(script, 0o755);
  execFileSync("chown", ["-R", `${user}:`, scripts]);
  return { user, repo, script };
}

const connectZsh = (app) =>
  connectTrusted(app, { user: env.VELMAR_SSH_ZSH_USER, auth: "password", secret: env.VELMAR_SSH_ZSH_PASSWORD });

suite.test(
  "every screen in every theme and size: the root fits the window, texts are readable, panel controls lie in their panel, gutters right of the prompt, no tooltip after a navigation",
  async (app) => {
    const { repo, script } = serverFixture();
    const failures = [];
    const note = (where, list) => failures.push(...list.map((line) => `${where}: ${line}`));
    try {
      await connectZsh(app);
      await walkTo(app, repo);
      // The explorer with the terminal, its git panel and the preview open.
      await clickInPage(app.main, '[data-dock-tab="terminal"]');
      await el(app, `${TERMINAL} .xterm-screen`);
      const cells = await cellSize(app, await echoInTerminal(app, env.VELMAR_SSH_ZSH_USER));
      await el(app, '[data-dock-panel="terminal"] [data-testid="git-chip"]');
      await clickInPage(app.main, '[data-dock-panel="terminal"] [data-testid="git-chip"]');
      await el(app, '[data-testid="git-panel"] [data-testid="git-changes"]');
      await (await el(app, serverRow("README.md"))).doubleClick();
      await el(app, '[data-dock-panel="preview"] [data-testid="preview-path"]');

      // No tooltip of the row under the pointer outlives the folder it opened.
      const folder = await centreOf(app, serverRow("inner"));
      await app.browser.performActions(pointerAt(folder, { type: "pointerMove", origin: "viewport", x: folder.x + 1, y: folder.y, duration: 50 }));
      let appeared = true;
      try {
        await waitFor(app, async () => tooltipShown(app.display), "no tooltip", 10000);
      } catch {
        appeared = false;
      }
      await app.browser.performActions(
        pointerAt(
          { x: folder.x + 1, y: folder.y },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ),
      );
      await app.browser.releaseActions();
      await waitFor(app, async () => (await serverPath(app)) === `${repo}/inner`, "the folder did not open");
      try {
        await waitFor(app, async () => !tooltipShown(app.display), "", 3000);
      } catch {
        note("explorer", [`a tooltip stayed drawn after opening a folder${appeared ? "" : " (none showed before)"}`]);
      }
      await walkTo(app, repo);

      // Tornel's console with a line of known text, then back to the explorer.
      await app.main.exec(() => document.activeElement?.blur());
      await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
      await el(app, `[data-testid="tornel-card"][data-path$="/${SCRIPT}"]`);
      await clickInPage(app.main, `[data-testid="tornel-card"][data-path$="/${SCRIPT}"] [data-testid="tornel-run"]`);
      await waitFor(
        app,
        async () => (await app.main.exec((css) => document.querySelector(`${css} .xterm-rows`)?.textContent ?? "", CONSOLE)).includes(CONSOLE_MARK),
        "the run's output did not reach the console",
      );
      await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
      await el(app, '[data-testid="explorer-page"] [data-session-pane]');
      // A second tab on its connect page.
      await app.main.exec(() => document.activeElement?.blur());
      await pressKeys(app, { key: "t", ctrlKey: true });
      await el(app, '[data-testid="connect-host"] input');
      await (await el(app, '[data-testid="tab"][data-session="s1"]')).click();
      await el(app, '[data-testid="explorer-page"] [data-session-pane]');

      const screens = [
        {
          name: "connect",
          show: async () => {
            await (await el(app, '[data-testid="tab"][data-session="s2"]')).click();
            await el(app, '[data-testid="connect-host"] input');
          },
          hide: async () => {
            await (await el(app, '[data-testid="tab"][data-session="s1"]')).click();
            await el(app, TERMINAL);
          },
        },
        {
          name: "explorer",
          // The line of known text written again on the first row: a resize has the shell redraw its screen.
          show: async () => {
            // The git panel beside the terminal, opened again from its chip when a screen change closed it.
            if (!(await exists(app, '[data-testid="git-panel"] [data-testid="git-changes"]'))) {
              await clickInPage(app.main, '[data-dock-panel="terminal"] [data-testid="git-chip"]');
              await el(app, '[data-testid="git-panel"] [data-testid="git-changes"]');
            }
            await echoInTerminal(app, env.VELMAR_SSH_ZSH_USER);
            // A command of its own on the next row, whose block the gutter marks once it ends.
            await pasteIntoTerminal(app, TERMINAL, ": painted");
            await app.browser.keys(["Enter"]);
            await waitFor(app, async () => (await app.main.exec((pane) => document.querySelectorAll(`${pane} .cb-gutter`).length, TERMINAL)) > 0, "no command gutter was drawn", 10000).catch(() => {});
          },
          hide: async () => {},
          panels: true,
          canvas: () => terminalMarkRect(app, cells),
          gutters: true,
        },
        {
          name: "tornel",
          show: async () => {
            await app.main.exec(() => document.activeElement?.blur());
            await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
            await el(app, `${CONSOLE} .xterm-rows`);
          },
          hide: async () => {
            await app.main.exec(() => document.activeElement?.blur());
            await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
            await el(app, TERMINAL);
          },
          panels: true,
          canvas: () => textRect(app.main, `${CONSOLE} .xterm-rows`, CONSOLE_MARK),
        },
        {
          name: "settings",
          show: async () => {
            await app.main.exec(() => document.activeElement?.blur());
            await app.browser.keys(["Control", ","]);
            await el(app, '[data-testid="settings-panel"]');
          },
          hide: async () => {
            await app.browser.keys(["Escape"]);
            await waitFor(app, async () => !(await exists(app, '[data-testid="settings-panel"]')), "the settings stayed");
          },
        },
        {
          name: "palette",
          show: async () => {
            await app.main.exec(() => document.activeElement?.blur());
            await pressKeys(app, { key: "k", ctrlKey: true });
            await el(app, '[data-testid="palette-row"]');
          },
          hide: async () => {
            await app.browser.keys(["Escape"]);
            await waitFor(app, async () => !(await exists(app, '[data-testid="command-palette"]')), "the palette stayed");
          },
        },
      ];

      for (const size of SIZES) {
        await resize(app, size);
        for (const theme of THEMES) {
          await useTheme(app, theme);
          for (const screen of screens) {
            const where = `${screen.name} ${theme} ${size.join("×")}`;
            await screen.show();
            await app.main.exec(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
            note(where, await rootOverflow(app.main));
            note(where, await textContrastFailures(app.main));
            if (screen.panels) note(where, await headerControlFailures(app.main));
            if (screen.gutters) note(where, await gutterFailures(app, cells));
            if (screen.canvas) {
              const rect = await screen.canvas();
              if (!rect) note(where, ["the line of known text is not drawn"]);
              else {
                const measured = await pixelContrast(app.display, rect, `${screen.name}-${theme}-${size.join("x")}`);
                if (measured.ratio < 4.5) {
                  note(where, [`the emulator's text ${measured.ratio.toFixed(2)}:1 (${measured.text} on ${measured.background})`]);
                }
              }
            }
            if (theme === "light") await app.saveScreenshot(`painted-${screen.name}-${size.join("x")}`);
            await screen.hide();
          }
        }
      }
    } finally {
      keepNote("screens", failures);
      rmSync(repo, { recursive: true, force: true });
      rmSync(script, { force: true });
    }
    assert.deepEqual(failures, []);
  },
  { skip: sshdSkip, budgetMs: 400000 },
);

/** Chooses the item of the first tab's menu whose text holds the label. */
async function tabMenu(app, label) {
  await app.main.exec(() => {
    const tab = document.querySelector('[data-testid="tab"][data-session="s1"]');
    const box = tab.getBoundingClientRect();
    tab.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: box.left + 4, clientY: box.top + 4 }));
  });
  await el(app, 'app-context-menu [role="menuitem"]');
  const chosen = await app.main.exec((wanted) => {
    const item = [...document.querySelectorAll('app-context-menu [role="menuitem"]')].find((found) => found.textContent.includes(wanted));
    item?.click();
    return item !== undefined;
  }, label);
  assert.ok(chosen, `the tab's menu has no "${label}"`);
}

/** Two tabs shown side by side, once the second pane has its panel. */
async function pair(app) {
  await tabMenu(app, "Côte à côte");
  await el(app, '[data-dock-panel="server2"] [data-session-pane]');
}

/** The pair ended, once the second panel has gone and the dock has been laid out again. */
async function unpair(app) {
  await tabMenu(app, "Séparer");
  await waitFor(app, async () => !(await exists(app, '[data-dock-group] [data-dock-tab="server2"]')), "the pair did not end");
  await app.main.exec(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

suite.test(
  "the dock keeps its sizes through five side-by-side cycles and gives the preset's back on a reset; the terminal has ten rows",
  async (app) => {
    await resize(app, SIZES[0]);
    await connectZsh(app);
    await clickInPage(app.main, '[data-dock-tab="terminal"]');
    await el(app, `${TERMINAL} .xterm-screen`);
    const problems = [];
    const { rows } = await echoInTerminal(app, env.VELMAR_SSH_ZSH_USER);
    if (rows < 10) problems.push(`the default layout gives the terminal ${rows} rows`);
    const start = await groupSizes(app.main);
    await app.main.exec(() => document.activeElement?.blur());
    await openSecondTabByPassword(app);
    for (let cycle = 1; cycle <= 5; cycle++) {
      await pair(app);
      await unpair(app);
      const changed = sizeChanges(start, await groupSizes(app.main));
      problems.push(...changed.map((line) => `after cycle ${cycle}: ${line}`));
      if (changed.length > 0) break;
    }
    // The layout changed by hand (the preview closed), then "Réinitialiser les panneaux" in design mode, confirmed
    // and kept.
    await app.main.exec(() =>
      document.querySelector('[data-dock-tab="preview"]').closest("[data-dock-group]").querySelector(".close-button").click(),
    );
    await waitFor(app, async () => !(await exists(app, '[data-dock-tab="preview"]')), "the preview did not close");
    await clickInPage(app.main, '[data-testid="open-settings"]');
    await el(app, '[data-testid="settings-panel"]');
    await clickInPage(app.main, '[data-tab="design"]');
    await el(app, "app-design-panel");
    await app.main.exec(() => {
      const head = document.querySelector('[data-section="layout"] .section-head');
      if (head?.getAttribute("aria-expanded") !== "true") head?.click();
    });
    await el(app, '[data-section="layout"] button.danger');
    await clickInPage(app.main, '[data-section="layout"] button.danger');
    await el(app, 'app-dialog-host [role="dialog"]');
    await app.main.exec(() => {
      const buttons = document.querySelectorAll('app-dialog-host [role="dialog"] app-button button');
      buttons[buttons.length - 1].click();
    });
    await clickInPage(app.main, '[data-design="done"]');
    await waitFor(app, async () => !(await exists(app, "app-design-panel")), "design mode did not close");
    await app.main.exec(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    problems.push(...sizeChanges(start, await groupSizes(app.main)).map((line) => `after the reset: ${line}`));
    keepNote("sizes", problems);
    assert.deepEqual(problems, []);
  },
  { skip: sshdSkip, budgetMs: 200000 },
);

suite.test(
  "the keyboard alone: connect and trust the key with Enter, browse, rename, delete to the trash, upload, the palette from the terminal, dialogs closed with Enter and Escape",
  async (app) => {
    const user = env.VELMAR_SSH_ZSH_USER;
    const dir = remoteFolder(user, `e2e-painted-keys-${process.pid}`, { "inner/deep.txt": "", "first.txt": "one\n", "second.txt": "two\n" });
    // What the keyboard could not do; the walk goes on by the pointer to reach the next step.
    const missed = [];
    try {
      await trustedHome(app);
      writeFileSync(join(app.dirs.home, "e2e-painted-upload.txt"), "up\n");
      await fillForm(app, {
        user,
        port: Number(env.VELMAR_SSHD_PORT),
        auth: "password",
        secret: env.VELMAR_SSH_ZSH_PASSWORD,
      });
      // Enter in the form sends it; Enter on the host-key question trusts the key.
      await app.main.exec(() => document.querySelector('[data-testid="connect-host"] input').focus());
      await app.browser.keys(["Enter"]);
      await el(app, 'app-dialog-host [role="dialog"]');
      await app.browser.keys(["Enter"]);
      const dialogGone = async () => !(await exists(app, 'app-dialog-host [role="dialog"]'));
      if (!(await settles(app, dialogGone))) {
        missed.push("Enter did not answer the host-key question");
        await answerDialog(app, true);
      }
      await connectedId(app);
      await walkTo(app, dir);

      // Browse: arrows move in the list, Enter opens.
      await pickRow(app, 1);
      await app.browser.keys(["Enter"]);
      await waitFor(app, async () => (await serverPath(app)) === `${dir}/inner`, "Enter did not open the folder");
      await pressKeys(app, { key: "ArrowUp", ctrlKey: true });
      await waitFor(app, async () => (await serverPath(app)) === dir, "mod+arrow up did not go back up");

      // Enter on a file opens it in the preview, whose narrow header keeps its tools behind "…": that button takes
      // the focus, Enter opens its menu and Escape closes it.
      await pickRow(app, 2);
      await app.browser.keys(["Enter"]);
      const more = '[data-dock-panel="preview"] [data-testid="overflow-more"]';
      await el(app, more);
      await app.main.exec((css) => document.querySelector(css).focus(), more);
      await app.browser.keys(["Enter"]);
      await el(app, 'app-context-menu [role="menu"]');
      assert.ok(
        await app.main.exec(() => document.querySelector("app-context-menu").textContent.includes("Télécharger")),
        "the menu does not offer the tools the header folded",
      );
      await app.browser.keys(["Escape"]);
      await waitFor(app, async () => !(await exists(app, 'app-context-menu [role="menu"]')), "Escape did not close the menu");

      // Rename with F2, the new name typed and confirmed with Enter.
      await pickRow(app, 2);
      await app.browser.keys(["F2"]);
      await waitFor(app, async () => app.main.exec(() => document.activeElement?.tagName === "INPUT"), "F2 gave no name field");
      await app.main.exec(() => {
        const field = document.activeElement;
        field.value = "renamed.txt";
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
      await app.browser.keys(["Enter"]);
      await waitFor(app, async () => existsSync(join(dir, "renamed.txt")), "the rename did not reach the server");

      // Delete to the trash, the question answered with Enter.
      await el(app, serverRow("renamed.txt"));
      await pickRow(app, 2);
      await app.browser.keys(["Delete"]);
      if (await exists(app, 'app-dialog-host [role="dialog"]')) await app.browser.keys(["Enter"]);
      await waitFor(app, async () => !existsSync(join(dir, "renamed.txt")), "the file did not go to the trash", 15000);

      // Upload the local selection with mod+u.
      await app.main.exec(() => document.querySelector('[data-dock-panel="local"] [data-testid="file-pane-list"]')?.focus());
      await app.browser.keys(["ArrowDown"]);
      await pressKeys(app, { key: "u", ctrlKey: true });
      await waitFor(app, async () => existsSync(join(dir, "e2e-painted-upload.txt")), "mod+u did not upload the local file", 20000);

      // The palette from the terminal, closed with Escape; a confirmation closed with Escape then confirmed with Enter.
      await clickInPage(app.main, '[data-dock-tab="terminal"]');
      await el(app, TERMINAL);
      await app.main.exec((pane) => document.querySelector(`${pane} .xterm-helper-textarea`)?.focus(), TERMINAL);
      await pressKeys(app, { key: "k", ctrlKey: true });
      if (await settles(app, () => exists(app, '[data-testid="command-palette"]'))) {
        await app.browser.keys(["Escape"]);
        await waitFor(app, async () => !(await exists(app, '[data-testid="command-palette"]')), "Escape did not close the palette");
      } else missed.push("mod+k from the terminal did not open the palette");

      // A permanent delete of the uploaded file (now second in the list) asks first: Escape keeps it, Enter confirms.
      await el(app, serverRow("e2e-painted-upload.txt"));
      await pickRow(app, 2);
      await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
      await el(app, 'app-dialog-host [role="dialog"]');
      await app.browser.keys(["Escape"]);
      if (!(await settles(app, dialogGone))) missed.push("Escape did not close the delete question");
      assert.ok(existsSync(join(dir, "e2e-painted-upload.txt")), "Escape deleted the file");
      if (await dialogGone()) {
        await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
        await el(app, 'app-dialog-host [role="dialog"]');
      }
      await app.browser.keys(["Enter"]);
      if (!(await settles(app, dialogGone))) {
        missed.push("Enter did not confirm the delete question");
        await answerDialog(app, true);
      }
      await waitFor(app, async () => !existsSync(join(dir, "e2e-painted-upload.txt")), "the confirmed delete did not reach the server");
    } finally {
      keepNote("keyboard", missed);
      rmSync(dir, { recursive: true, force: true });
    }
    assert.deepEqual(missed, []);
  },
  { skip: sshdSkip, budgetMs: 200000 },
);
