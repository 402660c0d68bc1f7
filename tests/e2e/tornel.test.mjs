// Tornel in the real window against the harness's sshd: mod+shift+d opens it over the key user's scripts root, the
// account's crontab (seeded with a line Velmar did not write) is shown; a task made in the dialog lands in the real
// crontab beside the foreign line kept byte for byte; a run's output reaches the console; pausing rewrites only its
// own line. Following the task's log shows, live, a line appended to it on the server; the Editor opens the script
// and the Terminal panel is the tab's own shell. The Runs panel gives a failed run its code, runs a script again and
// marks a run made after the script changed; with a second tab open, the scripts are compared with that server's and
// one that differs opens side by side with the other server's file.
import assert from "node:assert/strict";
import { appendFileSync, chmodSync, existsSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, homeOf, openSecondTabByPassword, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import {
  answerDialog,
  click,
  clickInPage,
  el,
  pasteIntoTerminal,
  pressKeys,
  type,
} from "./harness/page-driver.mjs";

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

/** The Runs panel's history rows, newest first, as the user reads them. */
const historyRows = (app) =>
  app.main.exec(() =>
    [...document.querySelectorAll('[data-testid="tornel-history-row"]')].map((row) => ({
      name: row.querySelector(".name")?.textContent.trim() ?? "",
      state: row.dataset.state,
      code: row.querySelector('[data-testid="tornel-row-code"]')?.textContent.trim() ?? null,
      edited: row.querySelector('[data-testid="tornel-row-edited"]')?.textContent.trim() ?? null,
      rerun: row.querySelector('[data-testid="tornel-rerun"]')?.getAttribute("title") ?? null,
    })),
  );

suite.test(
  "the Runs panel runs a script again and marks the change; the scripts are compared with another open server",
  async (app) => {
    const keyUser = env.VELMAR_SSH_KEY_USER;
    const otherUser = env.VELMAR_SSH_PASSWORD_USER;
    const root = remoteFolder(keyUser, "scripts", {
      "e2e-flaky.sh": "#!/bin/sh\necho broken\nexit 3\n",
      "e2e-same.sh": "#!/bin/sh\necho same\n",
      "db/e2e-drift.sh": "#!/bin/sh\necho key side\n",
    });
    const otherRoot = remoteFolder(otherUser, "scripts", {
      "e2e-same.sh": "#!/bin/sh\necho same\n",
      "db/e2e-drift.sh": "#!/bin/sh\necho other side\n",
    });
    const flaky = join(root, "e2e-flaky.sh");
    for (const path of [flaky, join(root, "e2e-same.sh"), join(root, "db/e2e-drift.sh")]) chmodSync(path, 0o755);
    try {
      await connectByKey(app);
      await openSecondTabByPassword(app);
      const otherTitle = await app.main.exec(
        () => document.querySelector('[data-testid="tab"][data-session="s2"] [data-testid="tab-title"]').textContent,
      );
      await click(app, '[data-testid="tab"][data-session="s1"]');
      await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
      await el(app, cardOf("e2e-flaky.sh"));

      await click(app, `${cardOf("e2e-flaky.sh")} [data-testid="tornel-run"]`);
      let rows = [];
      await waitFor(
        app,
        async () => (rows = await historyRows(app)).length === 1 && rows[0].state === "failed",
        "the failed run did not reach the history",
      );
      assert.deepEqual(rows[0], {
        name: "e2e-flaky.sh",
        state: "failed",
        code: "code 3",
        edited: null,
        rerun: "Relancer",
      });

      // The script is mended on the server; running the row again shows the new run as made after a change.
      writeFileSync(flaky, "#!/bin/sh\necho mended\n");
      const later = Date.now() / 1000 + 120;
      utimesSync(flaky, later, later);
      // Read from the page: the failure's toast may lie over the panel.
      await clickInPage(app.main, '[data-testid="tornel-history-row"] [data-testid="tornel-rerun"]');
      await waitFor(
        app,
        async () => (rows = await historyRows(app)).length === 2 && rows[0].state === "ok",
        "the run again did not reach the history",
      );
      assert.deepEqual(
        rows.map((row) => [row.state, row.code, row.edited]),
        [
          ["ok", null, "modifié"],
          ["failed", "code 3", null],
        ],
      );
      await waitFor(app, async () => (await consoleText(app)).includes("mended"), "the run again printed nothing");

      const compare = await el(app, '[data-testid="tornel-compare"]');
      assert.equal((await compare.getText()).trim(), `Comparer à ${otherTitle.trim()}`);
      await compare.click();
      await waitFor(
        app,
        async () =>
          (await app.main.exec(
            () => document.querySelector('[data-testid="tornel-twin-status"]')?.textContent.trim() ?? "",
          )) === `Comparé à ${otherTitle.trim()}`,
        "the comparison did not end",
      );
      const verdicts = await app.main.exec(() =>
        Object.fromEntries(
          [...document.querySelectorAll('[data-testid="tornel-card"]')].map((card) => [
            card.dataset.path.slice(card.dataset.path.lastIndexOf("/") + 1),
            card.querySelector('[data-testid^="tornel-twin-"]')?.textContent.trim() ?? null,
          ]),
        ),
      );
      assert.deepEqual(verdicts, { "e2e-flaky.sh": "absent", "e2e-same.sh": null, "e2e-drift.sh": "diffère" });

      await click(app, `${cardOf("e2e-drift.sh")} [data-testid="tornel-twin-differs"]`);
      await waitFor(
        app,
        async () =>
          (await app.main.exec(
            () =>
              document.querySelector('[data-testid="tornel-page"] [data-testid="preview-compare-counts"]')?.textContent ??
              "",
          )).replace(/\s/g, "") === "+1−1",
        "the Editor did not compare the script with the other server's",
      );
      await click(app, '[data-testid="tornel-twin-close"]');
      await waitFor(
        app,
        async () => !(await (await app.browser.$('[data-testid="tornel-twin-status"]')).isExisting()),
        "the comparison did not close",
      );
    } finally {
      rmSync(otherRoot, { recursive: true, force: true });
    }
  },
  { skip: sshdSkip, budgetMs: 180000 },
);
