// Script runs and the cron commands through the real window's bridge against the harness's sshd: output, terminal
// size and its change, a stopped rehearsal under dash that leaves nothing running, a crontab written back byte for
// byte, the cron probe, and the task-log scan and tail. Their screens are not built yet: the page calls them as they
// will.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

async function connect(app, login) {
  mkdirSync(join(app.dirs.home, ".ssh"), { recursive: true });
  copyFileSync(env.VELMAR_SSHD_KNOWN_HOSTS, join(app.dirs.home, ".ssh", "known_hosts"));
  return app.main.value("sftp_connect", { host: "127.0.0.1", port: Number(env.VELMAR_SSHD_PORT), ...login });
}

const byKey = () => ({ user: env.VELMAR_SSH_KEY_USER, keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519 });
const dashByPassword = () => ({
  user: env.VELMAR_SSH_DASHSH_USER,
  password: env.VELMAR_SSH_DASHSH_PASSWORD,
  authMethod: "password",
});

/** A folder of executable scripts in the user's home. */
function scripts(user, name, files) {
  const dir = remoteFolder(user, name, files);
  for (const file of Object.keys(files)) chmodSync(join(dir, file), 0o755);
  return dir;
}

/** What the window received for one run: its bytes so far and its end, if it came. */
async function runOutput(app, id) {
  const events = (await app.main.events()).filter((event) => event.payload?.id === id);
  const text = events
    .filter((event) => event.name === "script:data")
    .map((event) => Buffer.from(event.payload.data, "base64").toString("utf8"))
    .join("");
  return { text, done: events.find((event) => event.name === "script:done")?.payload };
}

async function waitForRun(app, id, state, message) {
  let last = { text: "", done: undefined };
  await app.browser.waitUntil(
    async () => {
      last = await runOutput(app, id);
      return state(last);
    },
    { timeout: 60000, interval: 100, timeoutMsg: `${message}; the run showed: ${JSON.stringify(last)}` },
  );
  return last;
}

const stillRunning = (user, pattern) => spawnSync("pgrep", ["-u", user, "-f", pattern]).status === 0;

suite.test(
  "a script runs in a 120 by 40 terminal that follows a resize; a rehearsal stopped under dash leaves nothing running",
  async (app) => {
    await app.main.recordEvents();
    const user = env.VELMAR_SSH_KEY_USER;
    const dir = scripts(user, "e2e-scripts", {
      "size.sh": '#!/bin/sh\nstty size\nwhile [ ! -e "$HOME/e2e-scripts/go" ]; do sleep 0.05; done\nstty size\nexit 3\n',
    });
    const connectionId = await connect(app, byKey());
    const runId = await app.main.value("script_run", { connectionId, root: dir, path: `${dir}/size.sh` });
    await waitForRun(app, runId, (run) => run.text.includes("40 120"), "the run did not report its 120 by 40 terminal");
    assert.equal(await app.main.value("script_resize", { runId, cols: 100, rows: 50 }), null);
    writeFileSync(join(dir, "go"), "");
    const ended = await waitForRun(app, runId, (run) => run.done !== undefined, "the run did not end");
    assert.match(ended.text, /50 100/);
    assert.deepEqual(ended.done, { id: runId, code: 3, cancelled: false });

    const dashUser = env.VELMAR_SSH_DASHSH_USER;
    const dashDir = scripts(dashUser, "e2e-rehearse", {
      "long.sh": "#!/bin/sh\necho ready\nwhile :; do sleep 0.05; done\n",
    });
    const dashId = await connect(app, dashByPassword());
    const rehearsal = await app.main.value("script_run", {
      connectionId: dashId,
      root: dashDir,
      path: `${dashDir}/long.sh`,
      rehearse: true,
    });
    await waitForRun(app, rehearsal, (run) => run.text.includes("ready"), "the rehearsal did not start");
    assert.ok(stillRunning(dashUser, "e2e-rehearse/lon[g].sh"), "the rehearsal is not running on the server");
    assert.equal(await app.main.value("script_stop", { runId: rehearsal }), null);
    const stopped = await waitForRun(app, rehearsal, (run) => run.done !== undefined, "the stopped rehearsal did not end");
    assert.equal(stopped.done.cancelled, true);
    await app.browser.waitUntil(async () => !stillRunning(dashUser, "e2e-rehearse/lon[g].sh"), {
      timeout: 60000,
      interval: 100,
      timeoutMsg: "the stopped rehearsal still runs on the server",
    });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);

suite.test(
  "a Latin-1 crontab comes back byte for byte; the probe, the task-log scan and its tail answer",
  async (app) => {
    const user = env.VELMAR_SSH_DASHSH_USER;
    const connectionId = await connect(app, dashByPassword());
    const installed = () => execFileSync("crontab", ["-l", "-u", user]);

    const latin1 = Buffer.from("# caf\xe9 \xe0 midi\n0 12 * * * true\n", "latin1");
    execFileSync("crontab", ["-u", user, "-"], { input: latin1 });
    const listed = await app.main.value("cron_list", { connectionId });
    // Bytes that are not UTF-8 travel as the raw-byte characters U+E000 + byte.
    assert.equal(listed, "# caf\ue0e9 \ue0e0 midi\n0 12 * * * true\n");
    assert.equal(await app.main.value("cron_write", { connectionId, content: `${listed}30 1 * * * true\n` }), null);
    assert.deepEqual(installed(), Buffer.concat([latin1, Buffer.from("30 1 * * * true\n")]));

    const refused = await app.main.call("cron_write", { connectionId, content: "not a cron line" });
    assert.equal(refused.ok, false);
    assert.ok(refused.error.length > 0);
    assert.deepEqual(installed(), Buffer.concat([latin1, Buffer.from("30 1 * * * true\n")]), "a refused table replaced the good one");

    const status = await app.main.value("cron_status", { connectionId });
    assert.equal(status.hasCommand, true);
    assert.equal(status.hasFlock, true);
    assert.ok(Math.abs(status.clock - Date.now() / 1000) < 600, `the server clock reads ${status.clock}`);

    const lines = Array.from({ length: 50 }, (_, i) => `run ${i + 1}`).join("\n") + "\n";
    const logs = remoteFolder(user, "it's a dir/.tornel-logs", { "backup.log": lines, "notes.txt": "y\n" });
    const scan = await app.main.value("cron_scan", { connectionId, dir: logs });
    assert.ok(scan.includes(`${logs}/backup.log `), scan);
    assert.ok(!scan.includes("notes.txt"), scan);
    assert.equal(await app.main.value("cron_tail", { connectionId, path: `${logs}/backup.log`, lines: 2 }), "run 49\nrun 50\n");
  },
  { skip: sshdSkip, budgetMs: 120000 },
);
