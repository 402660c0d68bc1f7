// Closing a window while a tab is connected: the host holds the close, the page asks about leaving the server,
// a refusal keeps everything as it was, a confirmation disconnects and the window goes (here the last one, so the
// program ends with it).
import assert from "node:assert/strict";

import { spawnSync } from "node:child_process";
import { statSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { isRunning } from "./harness/processes.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { click, connectedId, el, pressKeys, serverRow, type, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url, { alone: true });
const env = process.env;

/** The key user's sessions on the test server. */
function serverSessions() {
  const found = spawnSync("pgrep", ["-f", `^sshd(-session)?: ${env.VELMAR_SSH_KEY_USER}`], { encoding: "utf8" });
  return found.stdout.split("\n").filter((line) => line.trim() !== "").length;
}

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

suite.test(
  "closing the window asks about the connected tab: a refusal keeps it, a confirmation disconnects and closes",
  async (app) => {
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-close", { "keep.txt": "" });
    await connectByKey(app);
    const id = await connectedId(app);
    await walkTo(app, dir);
    // Something done during the visit, for the leave question to sum up.
    await pressKeys(app, { key: "N", ctrlKey: true, shiftKey: true });
    await type(app, "dialog-name", "made-here");
    await app.browser.keys("Enter");
    await el(app, serverRow("made-here"));
    assert.ok(statSync(join(dir, "made-here")).isDirectory());
    assert.ok(serverSessions() > 0);

    // The close as the title bar asks it: held, then the question.
    assert.equal((await app.main.call("plugin:window|close")).ok, true);
    const recap = await el(app, '[data-testid="session-recap"]');
    assert.match(await recap.getText(), /1 dossier créé/);
    await click(app, '[data-testid="session-recap"] app-button:first-of-type button');
    await waitFor(
      app,
      async () => !(await app.main.exec(() => document.querySelector('[data-testid="session-recap"]') !== null)),
      "the question stayed after the refusal",
    );
    // A round trip through the window after the refusal: a close the page had let through would have reached the
    // host before it.
    assert.deepEqual(
      (await app.main.value("sftp_active_connections")).map((connection) => connection.id ?? connection),
      [id],
    );
    assert.equal(await connectedId(app), id);
    assert.ok(isRunning(app.program), "a refused close closed the window");

    // The last tab closed with mod+w closes the window the same way; this time the user leaves.
    await pressKeys(app, { key: "w", ctrlKey: true });
    await click(app, '[data-testid="recap-leave"]');
    const deadline = Date.now() + 15000;
    while (isRunning(app.program) && Date.now() < deadline) await new Promise((done) => setTimeout(done, 100));
    assert.ok(!isRunning(app.program), "the program did not end with its last window");
    while (serverSessions() > 0 && Date.now() < deadline) await new Promise((done) => setTimeout(done, 100));
    assert.equal(serverSessions(), 0, "the server still has the session");
  },
  { skip: sshdSkip, budgetMs: 120000 },
);
