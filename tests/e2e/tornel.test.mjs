// Tornel in the real window against the harness's sshd: mod+shift+d opens it over the key user's scripts root, the
// account's crontab (seeded with a line Velmar did not write) is shown; a task made in the dialog lands in the real
// crontab beside the foreign line kept byte for byte; a run's output reaches the console; pausing rewrites only its
// own line. Following the task's log shows, live, a line appended to it on the server; the Editor opens the script
// and the Terminal panel is the tab's own shell.
import assert from "node:assert/strict";
import { appendFileSync, chmodSync, existsSync, rmSync } from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, homeOf, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { answerDialog, click, el, pasteIntoTerminal, pressKeys, type } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const FOREIGN = "17 4 * * 2\t/usr/bin/true --kept  # not ours\n";

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

/** The text the console's emulator draws (the DOM renderer under Xvfb). */
const consoleText = (app) =>
  app.main.exec(() => document.querySelector('[data-testid="run-console"] .xterm-rows')?.textContent ?? "");

const cardOf = (name) => `[data-testid="tornel-card"][data-path$="/${name}"]`;

suite.test(
  "Tornel shows the crontab, schedules a script beside a foreign line kept byte for byte, runs it and pauses it",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const installed = () => execFileSync("crontab", ["-l", "-u", user]).toString("latin1");
    const root = remoteFolder(user, "scripts", {
      "e2e-hello.sh": '#!/bin/sh\necho "hello from $(id -un)"\n',
      ".tornel-logs/e2e-hello.sh.log": "[tornel] 1700000000 code=0 dur=1\nwritten earlier\n",
    });
    const script = join(root, "e2e-hello.sh");
    const log = join(root, ".tornel-logs", "e2e-hello.sh.log");
    chmodSync(script, 0o755);
    execFileSync("crontab", ["-u", user, "-"], { input: Buffer.from(`MAILTO=""\n${FOREIGN}`) });
    try {
      await connectByKey(app);
      await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
      await el(app, '[data-testid="tornel-page"]');
      await el(app, cardOf("e2e-hello.sh"));
      await waitFor(
        app,
        async () =>
          (await app.main.exec(
            () => [...document.querySelectorAll('[data-testid="tornel-cron-row"]')].map((row) => row.dataset.raw),
          )).includes(FOREIGN.trim()),
        "the foreign crontab line is not shown",
      );

      await click(app, `${cardOf("e2e-hello.sh")} [data-testid="tornel-schedule"]`);
      await el(app, '[data-testid="task-dialog"]');
      await type(app, "task-args", "--from-e2e");
      await click(app, '[data-testid="task-save"] button');
      let table = "";
      await waitFor(
        app,
        async () => (table = installed()).includes(`'${script}' --from-e2e >> `),
        "the task did not reach the server crontab",
      );
      assert.ok(table.startsWith(`MAILTO=""\n${FOREIGN}0 3 * * * `), table);
      assert.ok(table.includes(`'${root}/.tornel-logs/e2e-hello.sh.log'`), table);
      await waitFor(
        app,
        async () => !(await (await app.browser.$('[data-testid="task-dialog"]')).isExisting()),
        "the dialog did not close after the write",
      );

      await click(app, `${cardOf("e2e-hello.sh")} [data-testid="tornel-show-log"]`);
      await waitFor(app, async () => (await consoleText(app)).includes("written earlier"), "the log was not shown");
      await el(app, '[data-testid="tornel-log-live"]');
      appendFileSync(log, "appended on the server\n");
      await waitFor(
        app,
        async () => (await consoleText(app)).includes("appended on the server"),
        "a line appended to the followed log did not reach the console",
      );
      await click(app, '[data-testid="tornel-log-bar"] button');
      await waitFor(
        app,
        async () => !(await (await app.browser.$('[data-testid="tornel-log-bar"]')).isExisting()),
        "the follow did not stop",
      );

      await click(app, `${cardOf("e2e-hello.sh")} [data-testid="tornel-edit"]`);
      await waitFor(
        app,
        async () =>
          (await app.main.exec(
            () => document.querySelector('[data-testid="tornel-page"] [data-testid="preview-code"]')?.textContent ?? "",
          )).includes('echo "hello from'),
        "the Editor did not show the script",
      );

      const shellMark = join(homeOf(user), "e2e-tornel-shell");
      rmSync(shellMark, { force: true });
      await click(app, '[data-testid="tornel-page"] [data-dock-tab="tornelShell"]');
      const pane = '[data-testid="tornel-shell"] [data-testid="terminal-pane"]';
      await el(app, pane);
      await pasteIntoTerminal(app, pane, "touch ~/e2e-tornel-shell");
      await app.browser.keys(["Enter"]);
      await waitFor(app, async () => existsSync(shellMark), "the Terminal panel's shell did not take the line");
      rmSync(shellMark, { force: true });

      await click(app, `${cardOf("e2e-hello.sh")} [data-testid="tornel-run"]`);
      await waitFor(
        app,
        async () => (await consoleText(app)).includes(`hello from ${user}`),
        "the run's output did not reach the console",
      );
      await waitFor(app, async () => (await consoleText(app)).includes("terminé en"), "the run did not end");

      await click(app, `${cardOf("e2e-hello.sh")} [data-testid="tornel-pause"]`);
      await waitFor(
        app,
        async () => installed().includes(`${FOREIGN}#tornel:pause 0 3 * * * `),
        "the task was not paused in the server crontab",
      );
      assert.ok(installed().startsWith(`MAILTO=""\n${FOREIGN}`));

      // Removing the task from its dialog asks first, then leaves the foreign line alone.
      await click(app, `${cardOf("e2e-hello.sh")} [data-testid="tornel-schedule"]`);
      await click(app, '[data-testid="task-remove"] button');
      await answerDialog(app, true);
      await waitFor(
        app,
        async () => !installed().includes("e2e-hello.sh"),
        "the task was not removed from the server crontab",
      );
      assert.ok(installed().startsWith(`MAILTO=""\n${FOREIGN}`));
    } finally {
      execFileSync("crontab", ["-r", "-u", user], { stdio: "ignore" });
    }
  },
  { skip: sshdSkip, budgetMs: 180000 },
);
