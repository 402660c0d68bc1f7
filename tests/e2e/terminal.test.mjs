// The tab's terminal in the real window against the harness's real sshd: what is typed reaches the shell and its
// output is drawn, and a shell that exits offers "Relancer", which opens a new one. The shell and the explorer
// follow each other's folder, and each login shell is either equipped (command blocks with their verdict) or left alone, with nothing of the equipment on screen.
import assert from "node:assert/strict";

import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, homeOf, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { click, connectedId, el, endClickRun, fillForm, serverPath, serverRow, submit, trustedHome } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const PANE = '[data-dock-panel="terminal"] [data-testid="terminal-pane"]';

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

/** The text the emulator shows, when it draws with the DOM renderer (no GPU under Xvfb). */
const screenText = (app) =>
  app.main.exec((pane) => document.querySelector(`${pane} .xterm-rows`)?.textContent ?? null, PANE);

// The line goes in as a paste and the Enter as a key: key actions sent one character at a time lose some of them
// (a doubled letter, a space) in the web view, which a paste cannot.
async function typeLine(app, line) {
  await (await el(app, `${PANE} [data-testid="terminal-screen"]`)).click();
  await app.main.exec(
    (pane, text) => {
      const area = document.querySelector(`${pane} .xterm-helper-textarea`);
      const data = new DataTransfer();
      data.setData("text/plain", text);
      area.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    },
    PANE,
    line,
  );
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
    await el(app, `${PANE} [data-testid="terminal-ended"]`);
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
