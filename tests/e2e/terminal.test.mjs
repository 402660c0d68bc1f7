// The tab's terminal in the real window against the harness's real sshd: what is typed reaches the shell and its
// output is drawn, and a shell that exits offers "Relancer", which opens a new one.
import assert from "node:assert/strict";

import { existsSync, rmSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, homeOf, sshdSkip } from "./harness/server-fixtures.mjs";
import { el } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const PANE = '[data-dock-panel="terminal"] [data-testid="terminal-pane"]';

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

/** The text the emulator shows, when it draws with the DOM renderer (no GPU under Xvfb). */
const screenText = (app) =>
  app.main.exec((pane) => document.querySelector(`${pane} .xterm-rows`)?.textContent ?? null, PANE);

async function typeLine(app, line) {
  await (await el(app, `${PANE} [data-testid="terminal-screen"]`)).click();
  await app.browser.keys([...line, "Enter"]);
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
