// The tab's terminal in the real window against the harness's real sshd: what is typed reaches the shell and its
// output is drawn, and a shell that exits offers "Relancer", which opens a new one. The shell and the explorer
// follow each other's folder, and each login shell is either equipped (command blocks with their verdict) or left alone, with nothing of the equipment on screen.
// The shell's size follows the dock, a full-screen program holds the explorer's folder change until it ends, a
// crafted branch name or folder name runs nothing, and a reloaded page gets a clean shell that the old one's end
// leaves alone. A command that switches branches gets the new branch on its block, and a "file:line" in the output
// opens the file in the preview at that line.
import assert from "node:assert/strict";

import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { execFileSync, spawnSync } from "node:child_process";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, gitAs, homeOf, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import {
  click,
  connectedId,
  dragFrom,
  el,
  endClickRun,
  fillForm,
  pasteIntoTerminal,
  serverPath,
  serverRow,
  submit,
  textOf,
  trustedHome,
} from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const PANE = '[data-dock-panel="terminal"] [data-testid="terminal-pane"]';

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

/** The text the emulator shows, when it draws with the DOM renderer (no GPU under Xvfb). */
const screenText = (app) =>
  app.main.exec((pane) => document.querySelector(`${pane} .xterm-rows`)?.textContent ?? null, PANE);

// The line goes in as a paste and the Enter as a key.
async function typeLine(app, line) {
  await pasteIntoTerminal(app, PANE, line);
  await app.browser.keys(["Enter"]);
}

suite.test(
  "typing reaches the shell and its output is drawn; after exit, Relancer opens a new shell",
  async (app) => {
    const home = homeOf(env.VELMAR_SSH_KEY_USER);
    const first = join(home, "e2e-terminal-first");
    const again = join(home, "e2e-terminal-again");
    rmSync(first, { force: true });
    rmSync(again, { force: true });
    await connectByKey(app);
    await (await el(app, '[data-dock-tab="terminal"]')).click();
    await el(app, PANE);
    await waitFor(app, async () => ((await screenText(app)) ?? "$").includes("$"), "no prompt was drawn");

    await typeLine(app, "echo drawn-$((6*7)) > ~/e2e-terminal-first; echo drawn-$((6*7))");
    await waitFor(app, async () => existsSync(first), "the typed line did not reach the shell");
    const text = await screenText(app);
    if (text !== null) await waitFor(app, async () => (await screenText(app)).includes("drawn-42"), "no output drawn");

    await typeLine(app, "exit");
    const ended = await el(app, `${PANE} [data-testid="terminal-ended"]`);
    assert.match(await ended.getText(), /^Session du terminal terminée\./);
    await (await el(app, `${PANE} [data-testid="terminal-restart"]`)).click();
    await waitFor(
      app,
      async () => !(await (await app.browser.$(`${PANE} [data-testid="terminal-ended"]`)).isExisting()),
      "the notice stayed after Relancer",
    );
    await typeLine(app, "touch ~/e2e-terminal-again");
    await waitFor(app, async () => existsSync(again), "the restarted shell did not take input");
    assert.ok(existsSync(first));
    rmSync(first, { force: true });
    rmSync(again, { force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

/** The first tab connected by password as `user`, the server's key already trusted. */
async function connectAs(app, user, password) {
  await trustedHome(app);
  writeFileSync(join(app.dirs.home, ".ssh", "known_hosts"), readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS));
  await fillForm(app, { user, port: Number(env.VELMAR_SSHD_PORT), auth: "password", secret: password });
  await submit(app);
  await connectedId(app);
  await el(app, '[data-testid="explorer-page"] [data-session-pane]');
}

async function openTerminal(app) {
  await (await el(app, '[data-dock-tab="terminal"]')).click();
  await el(app, PANE);
}

/** Waits until the file holds `text` (the shell wrote it), and removes it. */
async function waitForFile(app, path, text, message) {
  await waitFor(app, async () => existsSync(path) && readFileSync(path, "utf8") === text, message);
  rmSync(path, { force: true });
}

suite.test(
  "the shell and the explorer follow each other's folder: a quote, a space, \"%20\" and non-ASCII",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const home = homeOf(user);
    const names = ["q'uote", "a b", "p%20c", "été"];
    const dir = remoteFolder(user, "e2e-follow");
    for (const name of names) mkdirSync(join(dir, name));
    execFileSync("chown", ["-R", `${user}:`, dir]);
    const report = join(home, "e2e-follow-pwd");
    rmSync(report, { force: true });
    await connectByKey(app);
    await openTerminal(app);
    await waitFor(app, async () => ((await screenText(app)) ?? "$").trim() !== "", "no prompt was drawn");

    // Shell to explorer: each cd typed in the shell moves the explorer there.
    const typed = { "q'uote": `cd ~/e2e-follow/"q'uote"`, "a b": "cd ../a\\ b", "p%20c": "cd ../p%20c", "été": "cd ../[!aqp]*" };
    for (const name of names) {
      await typeLine(app, typed[name]);
      await waitFor(app, async () => (await serverPath(app)) === `${dir}/${name}`, `the explorer did not follow the shell into ${name}`);
    }

    // Explorer to shell: each folder opened in the explorer is where the shell's next command runs.
    for (const name of names) {
      await click(app, `[data-dock-panel="server"] [data-testid="server-crumb"][data-crumb="${dir}"]`);
      await waitFor(app, async () => (await serverPath(app)) === dir, "the breadcrumb did not go back");
      await endClickRun(app);
      await (await el(app, serverRow(name))).doubleClick();
      await waitFor(app, async () => (await serverPath(app)) === `${dir}/${name}`, `${name} did not open`);
      await typeLine(app, "pwd > ~/e2e-follow-pwd");
      await waitForFile(app, report, `${dir}/${name}\n`, `the shell did not follow the explorer into ${name}`);
    }
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 240000 },
);

/** What the pane's command blocks show: one entry per block, its verdict and duration. */
const blocksShown = (app) =>
  app.main.exec(
    (pane) =>
      [...document.querySelectorAll(`${pane} .cb-gutter`)].map((gutter) => ({
        ko: gutter.querySelector(".cb-verdict--ko") !== null,
        code: gutter.querySelector(".cb-code")?.textContent ?? null,
        time: gutter.querySelector(".cb-time")?.textContent ?? "",
      })),
    PANE,
  );

const SHELLS = [
  { name: "bash", user: () => env.VELMAR_SSH_PASSWORD_USER, password: () => env.VELMAR_SSH_PASSWORD_PASSWORD, blocks: true },
  { name: "zsh", user: () => env.VELMAR_SSH_ZSH_USER, password: () => env.VELMAR_SSH_ZSH_PASSWORD, blocks: true },
  { name: "dash as sh", user: () => env.VELMAR_SSH_DASHSH_USER, password: () => env.VELMAR_SSH_DASHSH_PASSWORD, blocks: false },
  { name: "mksh", user: () => env.VELMAR_SSH_MKSH_USER, password: () => env.VELMAR_SSH_MKSH_PASSWORD, blocks: false },
];

for (const shell of SHELLS) {
  suite.test(
    `login shell ${shell.name}: ${shell.blocks ? "a failed command is drawn ✗ 2 with its duration" : "no blocks"}, nothing of the equipment on screen, keys typed meanwhile kept`,
    async (app) => {
      const user = shell.user();
      const home = homeOf(user);
      // zsh asks a new user to configure it when no start-up file exists; a user of zsh has one.
      if (shell.name === "zsh" && !existsSync(join(home, ".zshrc"))) {
        writeFileSync(join(home, ".zshrc"), "");
        execFileSync("chown", [`${user}:`, join(home, ".zshrc")]);
      }
      const mark = join(home, "e2e-shell-mark");
      rmSync(mark, { force: true });
      await connectAs(app, user, shell.password());
      await openTerminal(app);
      await waitFor(app, async () => ((await screenText(app)) ?? "$").trim() !== "", "no prompt was drawn");
      // Typed at once, while the equipment may still run: the keys must reach the shell whole.
      await typeLine(app, "echo kept > ~/e2e-shell-mark");
      await waitForFile(app, mark, "kept\n", "the keys typed during the equipment were lost");
      await typeLine(app, "(exit 2)");
      await typeLine(app, "echo done-$((40+2))");
      await waitFor(app, async () => ((await screenText(app)) ?? "done-42").includes("done-42"), "no output drawn");
      if (shell.blocks) {
        await waitFor(app, async () => (await blocksShown(app)).some((block) => block.ko), "no failed block drawn");
        const failed = (await blocksShown(app)).filter((block) => block.ko);
        assert.equal(failed.length, 1);
        assert.equal(failed[0].code, "2");
        assert.match(failed[0].time, /^\d+ ms$|^\d+,\d s$/);
      } else {
        assert.deepEqual(await blocksShown(app), []);
      }
      const text = await screenText(app);
      if (text !== null) assert.ok(!text.includes("_velmar"), `the equipment shows on screen: ${text}`);
    },
    { skip: sshdSkip, budgetMs: 150000 },
  );
}

/** Runs `stty size` in the shell and answers [rows, cols]. */
async function sttySize(app, home) {
  const file = join(home, "e2e-stty");
  rmSync(file, { force: true });
  await typeLine(app, "stty size > ~/e2e-stty");
  await waitFor(app, async () => existsSync(file) && readFileSync(file, "utf8").endsWith("\n"), "stty gave no size");
  const size = readFileSync(file, "utf8").trim().split(" ").map(Number);
  rmSync(file, { force: true });
  return size;
}

/** Drags the dock handle along the top of the terminal's group by `dy` pixels. */
async function dragTerminalTop(app, dy) {
  const { x, y } = await app.main.exec(() => {
    const group = document.querySelector('[data-dock-tab="terminal"]').closest("[data-dock-group]").getBoundingClientRect();
    const handle = [...document.querySelectorAll('[data-dock-handle][data-axis="y"]')]
      .map((element) => element.getBoundingClientRect())
      .find((rect) => Math.abs(rect.bottom - group.top) <= 2 && rect.left <= group.left + 10 && rect.right >= group.left + 10);
    return { x: Math.round(group.left + group.width / 2), y: Math.round(handle.top + handle.height / 2) };
  });
  await dragFrom(app, { x, y }, 0, dy);
}

const screenHeight = (app) =>
  app.main.exec((pane) => document.querySelector(`${pane} [data-testid="terminal-screen"]`).getBoundingClientRect().height, PANE);

suite.test(
  "stty size follows a resize of the dock: a taller terminal has more rows, the same columns",
  async (app) => {
    const home = homeOf(env.VELMAR_SSH_KEY_USER);
    await connectByKey(app);
    await openTerminal(app);
    const [rows, cols] = await sttySize(app, home);
    assert.ok(rows > 0 && cols > 0);
    const before = await screenHeight(app);
    await dragTerminalTop(app, -150);
    await waitFor(app, async () => (await screenHeight(app)) > before + 100, "the dock did not grow the terminal");
    let now = [rows, cols];
    await waitFor(
      app,
      async () => {
        now = await sttySize(app, home);
        return now[0] > rows;
      },
      "the shell kept its old size",
    );
    assert.equal(now[1], cols);
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

const running = (user, program) => spawnSync("pgrep", ["-u", user, "-x", program]).status === 0;

suite.test(
  "while less shows, a folder opened in the explorer waits; it goes to the shell once less ends",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const home = homeOf(user);
    const dir = remoteFolder(user, "e2e-less", {
      "long.txt": Array.from({ length: 500 }, (_, i) => `line ${i}`).join("\n"),
    });
    mkdirSync(join(dir, "far"));
    execFileSync("chown", ["-R", `${user}:`, dir]);
    const report = join(home, "e2e-less-pwd");
    rmSync(report, { force: true });
    await connectByKey(app);
    await openTerminal(app);
    await typeLine(app, "cd ~/e2e-less");
    await waitFor(app, async () => (await serverPath(app)) === dir, "the explorer did not follow the shell");
    await typeLine(app, "less long.txt");
    await waitFor(app, async () => running(user, "less"), "less did not start");

    await endClickRun(app);
    await (await el(app, serverRow("far"))).doubleClick();
    await waitFor(app, async () => (await serverPath(app)) === `${dir}/far`, "far did not open");
    await el(app, `${PANE} [data-testid="terminal-pending"]`);
    assert.ok(running(user, "less"), "the cd reached less");

    await (await el(app, `${PANE} [data-testid="terminal-screen"]`)).click();
    await app.browser.keys(["q"]);
    await waitFor(app, async () => !running(user, "less"), "less did not end");
    await waitFor(
      app,
      async () => !(await (await app.browser.$(`${PANE} [data-testid="terminal-pending"]`)).isExisting()),
      "the waiting change stayed",
    );
    await typeLine(app, "pwd > ~/e2e-less-pwd");
    await waitForFile(app, report, `${dir}/far\n`, "the shell did not reach the folder once less ended");
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

suite.test(
  "a branch named $(touch${IFS}pwned) shows in the prompt with its specials replaced and runs nothing",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const home = homeOf(user);
    const dir = remoteFolder(user, "e2e-branch");
    execFileSync("git", ["init", "-q", dir]);
    // Written as is: git run here as root would refuse a repository in another user's folder.
    writeFileSync(join(dir, ".git", "HEAD"), "ref: refs/heads/$(touch${IFS}pwned)\n");
    execFileSync("chown", ["-R", `${user}:`, dir]);
    const done = join(home, "e2e-branch-done");
    rmSync(done, { force: true });
    rmSync(join(home, "pwned"), { force: true });
    await connectByKey(app);
    await openTerminal(app);
    await typeLine(app, "cd ~/e2e-branch");
    await waitFor(app, async () => (await serverPath(app)) === dir, "the explorer did not follow the shell");
    // Each prompt drawn in the repository asked git for the branch; two more commands make sure one was.
    await typeLine(app, "true");
    await typeLine(app, "echo ok > ~/e2e-branch-done");
    await waitForFile(app, done, "ok\n", "the shell stopped taking commands");
    const text = await screenText(app);
    if (text !== null) assert.ok(text.includes("__touch__IFS_pwned_"), `no branch segment: ${text}`);
    assert.ok(!existsSync(join(dir, "pwned")) && !existsSync(join(home, "pwned")), "the branch name ran a command");
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

suite.test(
  "after a reload the terminal starts clean: none of the old output, and the old shell's end leaves it open",
  async (app) => {
    const home = homeOf(env.VELMAR_SSH_KEY_USER);
    const first = join(home, "e2e-reload-first");
    const after = join(home, "e2e-reload-after");
    rmSync(first, { force: true });
    rmSync(after, { force: true });
    await connectByKey(app);
    await openTerminal(app);
    await typeLine(app, "echo stale-$((3*4)); touch ~/e2e-reload-first");
    await waitFor(app, async () => existsSync(first), "the shell did not take input");
    const text = await screenText(app);
    if (text !== null) await waitFor(app, async () => (await screenText(app)).includes("stale-12"), "no output drawn");

    await app.browser.refresh();
    await app.main.waitForPage();
    await app.main.recordEvents();
    await connectedId(app);
    await openTerminal(app);
    // The new shell replaces the old one, whose end is announced under its own id.
    const [closed] = await app.main.waitForEvents("term:closed");
    await typeLine(app, "touch ~/e2e-reload-after");
    await waitFor(app, async () => existsSync(after), "the new shell did not take input");
    const opened = await app.main.exec((pane) => document.querySelector(pane)?.getAttribute("data-session-terminal"), PANE);
    assert.ok(opened);
    assert.equal(await (await app.browser.$(`${PANE} [data-testid="terminal-ended"]`)).isExisting(), false);
    assert.ok(typeof closed.payload.id === "string");
    const now = await screenText(app);
    if (now !== null) assert.ok(!now.includes("stale-12"), `old output shows after the reload: ${now}`);
    rmSync(first, { force: true });
    rmSync(after, { force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

suite.test(
  "a folder named with Ctrl-C and \"touch pwned\" is never listed, and the shell inside it sends nothing back",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const home = homeOf(user);
    const dir = remoteFolder(user, "e2e-ctrl");
    const crafted = "\u0003touch pwned";
    mkdirSync(join(dir, crafted));
    mkdirSync(join(dir, "plain"));
    execFileSync("chown", ["-R", `${user}:`, dir]);
    const done = join(home, "e2e-ctrl-done");
    rmSync(done, { force: true });
    await connectByKey(app);
    await openTerminal(app);
    await typeLine(app, "cd ~/e2e-ctrl");
    await waitFor(app, async () => (await serverPath(app)) === dir, "the explorer did not follow the shell");
    await el(app, serverRow("plain"));
    const names = await app.main.exec(
      () => [...document.querySelectorAll('[data-dock-panel="server"] [data-entry]')].map((row) => row.getAttribute("data-entry")),
    );
    assert.ok(!names.some((name) => name.includes("\u0003") || name.includes("touch pwned")), `listed: ${names}`);
    // The shell goes in by itself; its folder report comes back without the control character and leads nowhere.
    await typeLine(app, "cd \"$(printf '\\003touch pwned')\"");
    await typeLine(app, "cd ~/e2e-ctrl/plain");
    await waitFor(app, async () => (await serverPath(app)) === `${dir}/plain`, "the explorer did not follow the shell");
    await click(app, `[data-dock-panel="server"] [data-testid="server-crumb"][data-crumb="${dir}"]`);
    await waitFor(app, async () => (await serverPath(app)) === dir, "the breadcrumb did not go back");
    await typeLine(app, "pwd > ~/e2e-ctrl-done");
    await waitForFile(app, done, `${dir}\n`, "the shell did not follow the explorer");
    for (const where of [home, dir, join(dir, crafted), join(dir, "plain")]) {
      assert.ok(!existsSync(join(where, "pwned")), `a command ran in ${where}`);
    }
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

suite.test(
  "git checkout -b other typed in the terminal labels that command's block, and only it, with the new branch",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const dir = remoteFolder(user, "e2e-blockgit", { "a.txt": "a\n" });
    gitAs(user, dir, "init", "-q", "-b", "main");
    gitAs(user, dir, "config", "user.name", "E2E");
    gitAs(user, dir, "config", "user.email", "e2e@example.org");
    gitAs(user, dir, "add", "a.txt");
    gitAs(user, dir, "commit", "-q", "-m", "first");
    await connectByKey(app);
    await openTerminal(app);
    const chip = () => app.main.exec((pane) => document.querySelector(`${pane} [data-testid="git-chip-branch"]`)?.textContent?.trim() ?? null, PANE);
    // Entering the repository is no switch: its cd block stays unlabelled.
    await typeLine(app, "cd ~/e2e-blockgit");
    await waitFor(app, async () => (await serverPath(app)) === dir, "the explorer did not follow the shell");
    await waitFor(app, async () => (await chip()) === "main", "the terminal's chip did not show main");
    await typeLine(app, "git checkout -b other");
    await waitFor(app, async () => (await chip()) === "other", "the terminal's chip did not show the new branch");
    await waitFor(
      app,
      async () =>
        (await app.main.exec((pane) => [...document.querySelectorAll(`${pane} .cb-branch`)].map((label) => label.textContent.trim()), PANE)).join() ===
        "other",
      "the block of the checkout was not labelled other",
    );
    // On the prompt line of that command, the last block's, not on the cd's above it.
    const rows = await app.main.exec((pane) => {
      const top = (element) => Math.round(element.getBoundingClientRect().top);
      const gutters = [...document.querySelectorAll(`${pane} .cb-gutter`)].map(top).sort((a, b) => a - b);
      return { label: top(document.querySelector(`${pane} .cb-branch`)), gutters };
    }, PANE);
    assert.ok(rows.gutters.length >= 2, `blocks drawn: ${rows.gutters}`);
    assert.equal(rows.label, rows.gutters.at(-1));
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

const EDITOR = '[data-dock-panel="preview"] [data-testid="preview-editor"]';

suite.test(
  "echo src/app.py:3 prints a link; a click on it opens the preview on that file, its line 3 selected",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const text = "import os\n\ndef third():\n    return 3\n";
    const dir = remoteFolder(user, "e2e-links", { "src/app.py": text });
    await connectByKey(app);
    await openTerminal(app);
    await typeLine(app, "cd ~/e2e-links");
    await waitFor(app, async () => (await serverPath(app)) === dir, "the explorer did not follow the shell");
    await typeLine(app, "echo src/app.py:3");
    // The output row is the one under the echo's prompt line, the last block's; its "app" starts at the fifth cell.
    // Measured on the block's gutter, 22 cells wide and one row high, whichever renderer draws the text.
    let spot = null;
    await waitFor(
      app,
      async () => {
        spot = await app.main.exec((pane) => {
          const gutters = [...document.querySelectorAll(`${pane} .cb-gutter`)].map((gutter) => gutter.getBoundingClientRect());
          const screen = document.querySelector(`${pane} .xterm-screen`)?.getBoundingClientRect();
          if (gutters.length < 2 || !screen) return null;
          const prompt = gutters.reduce((last, box) => (box.top > last.top ? box : last));
          const cell = prompt.width / 22;
          return { x: Math.round(screen.left + cell * 5.5), y: Math.round(prompt.top + prompt.height * 1.5) };
        }, PANE);
        return spot !== null;
      },
      "the echo's block was not drawn",
    );
    const move = (x, y) => ({ type: "pointerMove", origin: "viewport", x, y, duration: 0 });
    const pointer = (actions) =>
      app.browser.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
    // The emulator finds the link under the pointer, then a click over it opens it.
    await waitFor(
      app,
      async () => {
        await pointer([move(spot.x + 1, spot.y), move(spot.x, spot.y)]);
        return app.main.exec(
          (pane) => document.querySelector(`${pane} .xterm-screen`)?.classList.contains("xterm-cursor-pointer") === true,
          PANE,
        );
      },
      "no link under the pointer",
    );
    await pointer([move(spot.x, spot.y), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
    await app.browser.releaseActions();
    await waitFor(
      app,
      async () =>
        app.main.exec((editor) => {
          const field = document.querySelector(editor);
          if (!field) return false;
          const before = field.value.slice(0, field.selectionStart);
          return field.value.slice(field.selectionStart, field.selectionEnd) === "def third():" && before.split("\n").length === 3;
        }, EDITOR),
      "the preview did not select line 3",
    );
    assert.equal(await textOf(app, '[data-dock-panel="preview"] [data-testid="preview-path"]'), `${dir}/src/app.py`);
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);
