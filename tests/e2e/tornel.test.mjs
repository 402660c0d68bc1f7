// Tornel in the real window against the harness's sshd: mod+shift+d opens it over the key user's scripts root, the
// account's crontab (seeded with a line Velmar did not write) is shown; a task made in the dialog lands in the real
// crontab beside the foreign line kept byte for byte; a run's output reaches the console; pausing rewrites only its
// own line. Following the task's log shows, live, a line appended to it on the server; the Editor opens the script
// and the Terminal panel is the tab's own shell. The Runs panel gives a failed run its code, runs a script again and
// marks a run made after the script changed; with a second tab open, the scripts are compared with that server's and
// one that differs opens side by side with the other server's file. A category dragged by its grip shows where it
// lands and keeps its new place in the profile; the server panel's memory and disks are the server's own; tasks of
// the old line format are upgraded in place; a script path of 200 characters is scheduled, and its line runs and
// logs. Every test leaves the account's crontab as it found it.
import assert from "node:assert/strict";
import { appendFileSync, chmodSync, existsSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { execFileSync, spawnSync } from "node:child_process";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, homeOf, openSecondTabByPassword, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import {
  answerDialog,
  click,
  clickInPage,
  connectPage,
  connectedId,
  el,
  pasteIntoTerminal,
  pressKeys,
  trustedHome,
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

/** Rests the pointer on the card, which shows its tools then, and presses one of them. */
async function pressTool(app, name, tool) {
  await (await el(app, `${cardOf(name)} header`)).moveTo();
  await click(app, `${cardOf(name)} [data-testid="${tool}"]`);
}

/** A command run as the key user through the harness's sshd, as any ssh client would: its exit status and output. */
function overSsh(command, input = "") {
  const options = {
    BatchMode: "yes",
    IdentitiesOnly: "yes",
    StrictHostKeyChecking: "yes",
    UserKnownHostsFile: env.VELMAR_SSHD_KNOWN_HOSTS,
  };
  const flags = Object.entries(options).flatMap(([name, value]) => ["-o", `${name}=${value}`]);
  const key = env.VELMAR_SSHD_CLIENT_KEY_ED25519;
  const run = spawnSync(
    "ssh",
    [
      "-F",
      "/dev/null",
      ...flags,
      "-i",
      key,
      "-p",
      env.VELMAR_SSHD_PORT,
      `${env.VELMAR_SSH_KEY_USER}@127.0.0.1`,
      command,
    ],
    { input: Buffer.from(input, "latin1"), timeout: 30000 },
  );
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout.toString("latin1"), stderr: run.stderr.toString("latin1") };
}

/** The key user's crontab as the server holds it ("" when there is none). */
function serverCrontab() {
  const read = overSsh("crontab -l");
  if (read.status === 0) return read.stdout;
  if (/no crontab for/.test(read.stderr)) return "";
  throw new Error(`crontab -l failed: ${read.stderr}`);
}

function installCrontab(text) {
  const put = text === "" ? overSsh("crontab -r 2>/dev/null; true") : overSsh("crontab -", text);
  assert.equal(put.status, 0, put.stderr);
}

/** Runs the body, then puts the key user's crontab back as it was found. */
async function keepingCrontab(body) {
  const found = serverCrontab();
  try {
    await body();
  } finally {
    installCrontab(found);
  }
}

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
    const found = serverCrontab();
    execFileSync("crontab", ["-u", user, "-"], { input: Buffer.from(`MAILTO=""\n${FOREIGN}`) });
    try {
      await connectByKey(app);
      await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
      await el(app, '[data-testid="tornel-page"]');
      await el(app, cardOf("e2e-hello.sh"));
      await waitFor(
        app,
        async () =>
          (
            await app.main.exec(() =>
              [...document.querySelectorAll('[data-testid="tornel-cron-row"]')].map((row) => row.dataset.raw),
            )
          ).includes(FOREIGN.trim()),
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

      // Away from the pointer the card keeps its tools out of sight; resting on it shows them.
      await app.browser.performActions([
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", origin: "viewport", x: 2, y: 2, duration: 0 }],
        },
      ]);
      const logTool = `${cardOf("e2e-hello.sh")} [data-testid="tornel-show-log"]`;
      await waitFor(app, async () => !(await (await app.browser.$(logTool)).isDisplayed()), "the tools show unasked");
      await pressTool(app, "e2e-hello.sh", "tornel-show-log");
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

      await pressTool(app, "e2e-hello.sh", "tornel-edit");
      await waitFor(
        app,
        async () =>
          (
            await app.main.exec(
              () =>
                document.querySelector('[data-testid="tornel-page"] [data-testid="preview-code"]')?.textContent ?? "",
            )
          ).includes('echo "hello from'),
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
      await pressTool(app, "e2e-hello.sh", "tornel-schedule");
      await click(app, '[data-testid="task-remove"] button');
      await answerDialog(app, true);
      await waitFor(
        app,
        async () => !installed().includes("e2e-hello.sh"),
        "the task was not removed from the server crontab",
      );
      assert.ok(installed().startsWith(`MAILTO=""\n${FOREIGN}`));
    } finally {
      installCrontab(found);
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
          (
            await app.main.exec(
              () =>
                document.querySelector('[data-testid="tornel-page"] [data-testid="preview-compare-counts"]')
                  ?.textContent ?? "",
            )
          ).replace(/\s/g, "") === "+1−1",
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

/** The first tab connected as the key user from a saved profile (the categories' order and colours live in it). */
async function connectKeyProfile(app) {
  await trustedHome(app);
  writeFileSync(join(app.dirs.home, ".ssh", "known_hosts"), readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS));
  const port = Number(env.VELMAR_SSHD_PORT);
  const user = env.VELMAR_SSH_KEY_USER;
  const id = `${user}@127.0.0.1:${port}`;
  await connectPage(app);
  await app.main.value("profile_save", {
    profile: {
      id,
      name: "tornel",
      host: "127.0.0.1",
      port,
      user,
      keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
      hasSecret: false,
      protocol: "sftp",
      authMethod: "key",
    },
    secret: null,
    migrateSecretFrom: null,
  });
  // Saved behind the page's back: it reloads the list when told, as when another window saves.
  await app.main.value("plugin:event|emit", { event: "flotte:profiles-changed", payload: { origin: "e2e" } });
  await click(app, '[data-testid="panel-servers"]');
  await click(app, `[data-profile="${id}"] [data-testid="server-row"]`);
  await connectedId(app);
  await el(app, '[data-testid="explorer-page"] [data-session-pane]');
  return id;
}

/** The deck's categories in the order shown. */
const shownGroups = (app) =>
  app.main.exec(() =>
    [...document.querySelectorAll('[data-testid="tornel-group"]')].map((group) => group.dataset.folder),
  );

/** The centre of the element in the viewport, in whole pixels. */
const centreOf = async (app, selector) => {
  const point = await app.main.exec((css) => {
    const element = document.querySelector(css);
    element.scrollIntoView({ block: "nearest" });
    const box = element.getBoundingClientRect();
    const x = Math.round(box.left + box.width / 2);
    const y = Math.round(box.top + box.height / 2);
    const inView =
      document.elementFromPoint(x, y)?.closest('[data-testid="tornel-group"]') ===
      element.closest('[data-testid="tornel-group"]');
    return { x, y, inView };
  }, selector);
  assert.ok(point.inView, `${selector} is not in view`);
  return point;
};

const pointer = (actions) => [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }];

suite.test(
  "a category dragged by its grip shows where it lands and keeps its new place in the profile",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    remoteFolder(user, "scripts", {
      "alpha/e2e-a.sh": "#!/bin/sh\necho a\n",
      "beta/e2e-b.sh": "#!/bin/sh\necho b\n",
      "gamma/e2e-c.sh": "#!/bin/sh\necho c\n",
    });
    await keepingCrontab(async () => {
      const crontab = serverCrontab();
      const id = await connectKeyProfile(app);
      await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
      await el(app, cardOf("e2e-c.sh"));
      await waitFor(
        app,
        async () => (await shownGroups(app)).join() === ".,alpha,beta,gamma",
        "the categories were not shown in name order",
      );

      const group = (folder) => `[data-testid="tornel-group"][data-folder="${folder}"]`;
      // The second category onto the first, both headers in view.
      const grip = await centreOf(app, `${group("beta")} [data-testid="tornel-group-grip"]`);
      const target = await centreOf(app, `${group("alpha")} [data-testid="tornel-group-name"]`);
      const dragging = () => app.main.exec(() => document.documentElement.classList.contains("tornel-dragging"));
      // Pressed on the grip and moved 3 px: not yet a drag.
      await app.browser.performActions(
        pointer([
          // Over the header first: its tools show while the pointer is on it.
          { type: "pointerMove", origin: "viewport", x: grip.x - 1, y: grip.y, duration: 0 },
          { type: "pointerMove", origin: "viewport", x: grip.x, y: grip.y, duration: 20 },
          { type: "pointerDown", button: 0 },
          { type: "pointerMove", origin: "viewport", x: grip.x, y: grip.y - 3, duration: 20 },
        ]),
      );
      assert.equal(await dragging(), false, "a 3 px move started the drag");
      assert.equal(await app.main.exec(() => document.querySelector('[data-testid="tornel-cat-placeholder"]')), null);

      // Held over the first category's header: the dashed placeholder stands before it.
      const steps = [1, 2, 3, 4, 5, 6].map((step) => ({
        type: "pointerMove",
        origin: "viewport",
        x: Math.round(grip.x + ((target.x - grip.x) * step) / 6),
        y: Math.round(grip.y - 3 + ((target.y - grip.y + 3) * step) / 6),
        duration: 30,
      }));
      await app.browser.performActions(pointer(steps));
      await waitFor(
        app,
        () =>
          app.main.exec(() => {
            const holder = document.querySelector('[data-testid="tornel-cat-placeholder"]');
            const next = holder?.nextElementSibling;
            return (
              document.querySelectorAll('[data-testid="tornel-cat-placeholder"]').length === 1 &&
              next?.dataset.folder === "alpha" &&
              getComputedStyle(holder).borderTopStyle === "dashed" &&
              document
                .querySelector('[data-testid="tornel-group"][data-folder="beta"]')
                .classList.contains("cat-dragging")
            );
          }),
        "no dashed placeholder before the category under the pointer",
      );
      assert.equal(await dragging(), true);
      await app.browser.performActions(pointer([{ type: "pointerUp", button: 0 }]));
      await app.browser.releaseActions();

      await waitFor(
        app,
        async () => (await shownGroups(app)).join() === ".,beta,alpha,gamma",
        "the dropped category did not take its new place",
      );
      assert.equal(await app.main.exec(() => document.querySelector('[data-testid="tornel-cat-placeholder"]')), null);
      await waitFor(
        app,
        async () =>
          (await app.main.value("profiles_list")).find((profile) => profile.id === id)?.scriptOrder?.join() ===
          ".,beta,alpha,gamma",
        "the new order was not stored in the profile",
      );
      // The order is the profile's alone: the crontab is not written.
      assert.equal(serverCrontab(), crontab);
    });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

/** A shown size ("23.5 Go", "512 Mo") in KiB, and how far its rounding may be from the real one. */
function shownKib(text) {
  const match = /(\d+(?:[.,]\d+)?) (Ko|Mo|Go|To)/.exec(text);
  assert.ok(match, `no size in "${text}"`);
  const scale = 1024 ** ["Ko", "Mo", "Go", "To"].indexOf(match[2]);
  const decimals = match[1].split(/[.,]/)[1]?.length ?? 0;
  return { kib: Number(match[1].replace(",", ".")) * scale, slack: scale * (decimals > 0 ? 0.05 : 0.5) };
}

/** The server panel's measures as shown. */
const shownMeasures = (app) =>
  app.main.exec(() =>
    [...document.querySelectorAll('[data-testid="tornel-measure"]')].map((row) => ({
      label: row.querySelector(".label").textContent.trim(),
      pct: Number(row.querySelector(".pct").textContent.replace("%", "").trim()),
      detail: row.querySelector(".muted").textContent.trim(),
      level: row.dataset.level,
      bar: row.querySelector(".meter i").style.width,
    })),
  );

/** Memory and disks as the server itself reads them, through its own shell. */
function serverMeasures() {
  const out = overSsh("LC_ALL=C; cat /proc/meminfo; echo ---; df -P -k").stdout;
  const [meminfo, df] = out.split("---\n");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(meminfo)[1]);
  const disks = new Map();
  for (const line of df.split("\n").slice(1)) {
    const columns = line.trim().split(/\s+/);
    if (columns.length < 6) continue;
    const used = Number(columns[2]);
    const avail = Number(columns[3]);
    disks.set(columns.slice(5).join(" "), { used, avail, pct: (used / (used + avail || 1)) * 100 });
  }
  const total = field("MemTotal");
  const used = total - field("MemAvailable");
  return { memory: { total, used, pct: (used / total) * 100 }, disks };
}

const LEVEL = (pct) => (pct >= 90 ? "crit" : pct >= 75 ? "warn" : "ok");

suite.test(
  "the server panel's memory and disks agree with what the server reads, with their levels",
  async (app) => {
    remoteFolder(env.VELMAR_SSH_KEY_USER, "scripts", { "e2e-hello.sh": "#!/bin/sh\necho hi\n" });
    await connectByKey(app);
    await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
    await el(app, '[data-testid="tornel-machine"]');
    // The panel measures every 10 s and the machine moves meanwhile: what it shows must lie within the rounding of
    // the range the server read over the last 15 s, which holds the moment of the panel's snapshot.
    const readings = [];
    let shown = [];
    let mismatch = "no measure shown";
    const within = (text, values, label) => {
      const { kib, slack } = shownKib(text);
      const [low, high] = [Math.min(...values), Math.max(...values)];
      return kib >= low - slack && kib <= high + slack
        ? null
        : `${label}: ${text} shown, the server read ${low}–${high} KiB`;
    };
    const pctWithin = (pct, values, label) =>
      pct >= Math.floor(Math.min(...values)) && pct <= Math.ceil(Math.max(...values))
        ? null
        : `${label}: ${pct} % shown, the server read ${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)} %`;
    const disagreement = () => {
      const [memory, ...disks] = shown;
      if (memory?.label !== "Mémoire") return "no memory measure first";
      const [usedText, totalText] = memory.detail.split(" / ");
      const faults = [
        pctWithin(
          memory.pct,
          readings.map((r) => r.memory.pct),
          "memory",
        ),
        within(
          usedText,
          readings.map((r) => r.memory.used),
          "memory used",
        ),
        within(
          totalText,
          readings.map((r) => r.memory.total),
          "memory total",
        ),
        disks.length >= 1 && disks.length <= 3 ? null : `${disks.length} disks shown`,
      ];
      for (const disk of disks) {
        const real = readings.map((r) => r.disks.get(disk.label)).filter(Boolean);
        const free = /^(.*) libres$/.exec(disk.detail)?.[1];
        if (real.length === 0 || !free) return `${disk.label} (${disk.detail}) is not a disk the server lists`;
        faults.push(
          pctWithin(
            disk.pct,
            real.map((d) => d.pct),
            disk.label,
          ),
        );
        faults.push(
          within(
            free,
            real.map((d) => d.avail),
            `${disk.label} free`,
          ),
        );
      }
      return faults.find((fault) => fault !== null) ?? null;
    };
    await waitFor(
      app,
      async () => {
        const now = Date.now();
        readings.push({ at: now, ...serverMeasures() });
        while (readings[0].at < now - 15000) readings.shift();
        shown = await shownMeasures(app);
        return (mismatch = disagreement()) === null;
      },
      "the measures shown never agreed with the server's",
      60000,
    ).catch((error) => {
      throw new Error(`${error.message}: ${mismatch}`);
    });
    const disks = shown.slice(1);

    assert.deepEqual(
      disks.map((disk) => disk.pct),
      disks.map((disk) => disk.pct).sort((a, b) => b - a),
      "the disks are not shown fullest first",
    );
    for (const m of shown) {
      assert.equal(m.level, LEVEL(m.pct), `${m.label} at ${m.pct} % has level ${m.level}`);
      assert.equal(m.bar, `${m.pct}%`, `${m.label}'s bar`);
    }
    assert.match(
      await app.main.exec(() => document.querySelector('[data-testid="tornel-load"]').textContent.trim()),
      /^\d+\.\d+ {2}\d+\.\d+ {2}\d+\.\d+$/,
    );

    // The deck and the Runs panel point out the highest critical measure, and only one that is critical.
    const critical = shown.filter((m) => m.level === "crit").sort((a, b) => b.pct - a.pct)[0] ?? null;
    const alerts = await app.main.exec(() => ({
      deck: document.querySelector('[data-testid="tornel-alert"]')?.textContent.trim() ?? null,
      runs: document.querySelector('[data-testid="tornel-runs-alert"]')?.textContent.trim() ?? null,
    }));
    if (critical === null) {
      assert.deepEqual(alerts, { deck: null, runs: null });
    } else {
      for (const text of [alerts.deck, alerts.runs]) {
        assert.ok(text?.includes(critical.label) && text.includes(String(critical.pct)), JSON.stringify(alerts));
      }
    }
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

suite.test(
  "tasks of the old line format are upgraded in place, schedule, arguments and pause kept, other lines byte for byte",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const root = remoteFolder(user, "scripts", {
      "e2e-old.sh": "#!/bin/sh\necho old\n",
      "e2e-held.sh": "#!/bin/sh\necho held\n",
    });
    for (const name of ["e2e-old.sh", "e2e-held.sh"]) chmodSync(join(root, name), 0o755);
    const logOf = (name) => `${root}/.tornel-logs/${name}.log`;
    // As the first format wrote them: output into the log, no run record.
    const oldLine = `15 2 * * 1-5 '${root}/e2e-old.sh' --since "two days" --at 10\\% >> '${logOf("e2e-old.sh")}' 2>&1`;
    const heldLine = `#tornel:pause */20 * * * * '${root}/e2e-held.sh' -q >> '${logOf("e2e-held.sh")}' 2>&1`;
    const before = [`MAILTO=""`, "# kept as it is\t", FOREIGN.trimEnd(), oldLine, "", heldLine, "@daily /usr/bin/true"];
    await keepingCrontab(async () => {
      installCrontab(`${before.join("\n")}\n`);
      await connectByKey(app);
      await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
      const notice = await el(app, '[data-testid="tornel-stale"]');
      assert.match(await notice.getText(), /2 tâches ne notent pas leur passage/);
      // Clicked from the page: the measures and their trend come in above the notice and move it under the pointer.
      await clickInPage(app.main, '[data-testid="tornel-upgrade"]');
      const question = await answerDialog(app, true);
      assert.match(question, /Mettre à niveau 2 tâches \?/);

      let lines = [];
      await waitFor(
        app,
        async () =>
          (lines = serverCrontab().split("\n")).every(
            (line) => !line.endsWith(">> '" + logOf("e2e-old.sh") + "' 2>&1"),
          ),
        "the old lines were not rewritten on the server",
      );
      assert.equal(lines.length, before.length + 1, lines.join("\n"));
      assert.equal(lines.at(-1), "");
      for (const at of [0, 1, 2, 4, 6]) assert.equal(lines[at], before[at], `line ${at + 1} changed`);

      const esc = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
      // The current line names the log once, in a variable.
      const newFormat = (script, args) =>
        new RegExp(
          "^(?:PATH='[^']*'; export PATH; )?" +
            esc(`tornel_log='${logOf(script)}'; s=$(date +\\%s); mkdir -p "\${tornel_log\\%/*}" && `) +
            `(?:${esc('flock -n -E 75 "$tornel_log.lock" ')})?` +
            esc(
              `'${root}/${script}' ${args} >> "$tornel_log" 2>&1; c=$?; e=$(date +\\%s); ` +
                `echo "[tornel] $e code=$c dur=$((e-s))" >> "$tornel_log"; ` +
                `[ $c = 75 ] || { tail -n 2000 "$tornel_log" > "$tornel_log.tmp" && mv "$tornel_log.tmp" "$tornel_log"; }`,
            ) +
            "$",
        );
      const oldPrefix = "15 2 * * 1-5 ";
      assert.ok(lines[3].startsWith(oldPrefix), lines[3]);
      assert.match(lines[3].slice(oldPrefix.length), newFormat("e2e-old.sh", '--since "two days" --at 10\\%'));
      const heldPrefix = "#tornel:pause */20 * * * * ";
      assert.ok(lines[5].startsWith(heldPrefix), lines[5]);
      assert.match(lines[5].slice(heldPrefix.length), newFormat("e2e-held.sh", "-q"));

      // The page reads them back as current tasks, the held one still paused.
      await waitFor(
        app,
        async () => !(await (await app.browser.$('[data-testid="tornel-stale"]')).isExisting()),
        "the upgrade notice stayed",
      );
      const rows = await app.main.exec(() =>
        [...document.querySelectorAll('[data-testid="tornel-cron-row"]')].map((row) => ({
          raw: row.dataset.raw,
          paused: row.querySelector('[data-testid="tornel-row-paused"]') !== null,
        })),
      );
      assert.deepEqual(
        rows.filter((row) => row.raw.includes("e2e-")).map((row) => [row.raw, row.paused]),
        [
          [lines[3], false],
          [lines[5], true],
        ],
      );
    });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

suite.test(
  "a script whose path is 200 characters long is scheduled through the real crontab, and its line runs and logs",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const root = join(homeOf(user), "scripts");
    const category = "maintenance-des-serveurs-de-production";
    const stem = `nettoyage-des-journaux-`;
    const name = `${stem}${"x".repeat(200 - `${root}/${category}/${stem}.sh`.length)}.sh`;
    const relative = `${category}/${name}`;
    remoteFolder(user, "scripts", { [relative]: '#!/bin/sh\necho "the long path ran"\n' });
    const script = join(root, relative);
    assert.equal(script.length, 200);
    chmodSync(script, 0o755);
    await keepingCrontab(async () => {
      installCrontab("");
      await connectByKey(app);
      await pressKeys(app, { key: "D", ctrlKey: true, shiftKey: true });
      await el(app, cardOf(name));
      await clickInPage(app.main, `${cardOf(name)} [data-testid="tornel-schedule"]`);
      await el(app, '[data-testid="task-dialog"]');
      await click(app, '[data-testid="task-save"] button');
      let table = "";
      await waitFor(
        app,
        async () => (table = serverCrontab()).includes(`'${script}' >> `),
        "the task of the long path did not reach the server crontab",
      );
      const line = table.split("\n").find((each) => each.includes(script));
      const command = line.replace(/^(\S+\s+){5}/, "");
      assert.ok(Buffer.byteLength(command) <= 998, `${Buffer.byteLength(command)} bytes: ${line}`);
      assert.ok(command.includes('flock -n -E 75 "$tornel_log.lock"'), line);
      // The command as cron hands it to the shell: cron's "\%" reaches it as "%".
      const ran = overSsh(`/bin/sh -c '${command.replaceAll("\\%", "%").replaceAll("'", "'\\''")}'`);
      assert.equal(ran.status, 0, ran.stderr);
      const log = readFileSync(join(root, ".tornel-logs", `${relative.replaceAll("/", "-")}.log`), "utf8");
      assert.match(log, /^the long path ran\n\[tornel\] \d+ code=0 dur=\d+\n$/);
    });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);
