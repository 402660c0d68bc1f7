// Moving files with the explorer in the real window against the harness's real sshd: an upload from the local pane
// and a download from the server pane, each shown in the transfer panel and checked by SHA-256.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { spawnSync } from "node:child_process";
import {
  createReadStream,
  existsSync,
  openSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
  writeSync,
  closeSync,
} from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { transferState } from "./harness/transfer-rows.mjs";
import { connectByKey, heldOpen, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { click, connectedId, dragBetween, el, fillForm, serverRow, submit, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url, { alone: true });
const env = process.env;
const skip = sshdSkip;
const user = env.VELMAR_SSH_KEY_USER;

/** Connects the first tab by key, with the transfer check turned on. */
async function connectWithChecks(app) {
  await app.main.exec(() => localStorage.setItem("velmar:settings", JSON.stringify({ verifyTransfers: true })));
  await app.main.reload();
  await connectByKey(app);
}

/** The transfer row for the name once it has ended, with its status and check. */
async function endedTransfer(app, name) {
  let found = null;
  await app.browser.waitUntil(
    async () => {
      found = await app.main.exec((wanted) => {
        const row = [...document.querySelectorAll('[data-testid="transfer-row"]')].find(
          (item) => item.querySelector('[data-testid="transfer-name"]')?.textContent.trim() === wanted,
        );
        if (!row) return null;
        return {
          direction: row.getAttribute("data-direction"),
          status: row.getAttribute("data-status"),
          text: row.querySelector('[data-testid="transfer-status"]')?.textContent.trim() ?? null,
          verify: row.querySelector('[data-testid="transfer-verify"]')?.getAttribute("data-verify") ?? null,
        };
      }, name);
      return found !== null && found.status !== "queued" && found.status !== "active" && found.verify !== "checking";
    },
    { timeout: 30000, interval: 100, timeoutMsg: `the transfer of ${name} did not end` },
  );
  return found;
}

suite.test(
  "an upload from the local pane and a download from the server pane, shown and checked",
  async (app) => {
    const sent = randomBytes(3 * 1024 * 1024);
    const fetched = randomBytes(2 * 1024 * 1024 + 17);
    const dir = remoteFolder(user, "e2e-transfers", { "remote.bin": fetched });
    writeFileSync(join(app.dirs.home, "up.bin"), sent);
    await connectWithChecks(app);
    await walkTo(app, dir);

    // The local pane's send button on a file: no file of that name on the server, so no question.
    await app.main.exec(() => document.querySelector('[data-testid="file-pane-list"]')?.scrollTo(0, 0));
    const local = await el(app, '[data-testid="file-pane"] [data-entry="up.bin"]');
    await local.moveTo();
    await click(app, '[data-testid="file-pane"] [data-entry="up.bin"] [data-testid="file-pane-row-action"]');
    assert.deepEqual(await endedTransfer(app, "up.bin"), {
      direction: "upload",
      status: "done",
      text: "Terminé",
      verify: "ok",
    });
    assert.deepEqual(readFileSync(join(dir, "up.bin")), sent);
    await el(app, serverRow("up.bin"));

    // The server row's download button, into the local pane's folder.
    await (await el(app, serverRow("remote.bin"))).moveTo();
    await click(app, `${serverRow("remote.bin")} [data-testid="server-row-download"]`);
    assert.deepEqual(await endedTransfer(app, "remote.bin"), {
      direction: "download",
      status: "done",
      text: "Terminé",
      verify: "ok",
    });
    assert.deepEqual(readFileSync(join(app.dirs.home, "remote.bin")), fetched);
    await el(app, '[data-testid="file-pane"] [data-entry="remote.bin"]');
    rmSync(dir, { recursive: true, force: true });
  },
  { skip, budgetMs: 120000 },
);

/** A file of random bytes written a chunk at a time. */
function bigFile(path, mebibytes) {
  const fd = openSync(path, "w");
  for (let index = 0; index < mebibytes / 16; index++) writeSync(fd, randomBytes(16 * 1024 * 1024));
  closeSync(fd);
}

async function digestOf(path) {
  const hash = createHash("sha256");
  for await (const chunk of createReadStream(path)) hash.update(chunk);
  return hash.digest("hex");
}

/** A 384 MiB local file sent from the local pane into the remote folder, once its first bytes have gone. */
async function startBigUpload(app, dir) {
  const local = join(app.dirs.home, "big.bin");
  bigFile(local, 384);
  await connectWithChecks(app);
  await walkTo(app, dir);
  await (await el(app, '[data-testid="file-pane"] [data-entry="big.bin"]')).moveTo();
  await click(app, '[data-testid="file-pane"] [data-entry="big.bin"] [data-testid="file-pane-row-action"]');
  await app.browser.waitUntil(async () => ((await transferState(app, "big.bin"))?.progress ?? 0) > 0, {
    timeout: 30000,
    interval: 20,
    timeoutMsg: "the upload did not start",
  });
  return local;
}

suite.test(
  "an upload cut off by a lost connection resumes after reconnecting and ends identical",
  async (app) => {
    const dir = remoteFolder(user, "e2e-resume");
    const local = await startBigUpload(app, dir);

    // Once some bytes have gone, every process of the account goes: the server drops the connection.
    // The session's own processes, its root-owned monitor included (it holds the socket too), and the account's.
    const killed = [
      spawnSync("pkill", ["-KILL", "-f", `^sshd(-session)?: ${user}`]),
      spawnSync("pkill", ["-KILL", "-u", user]),
    ];
    assert.ok(
      killed.some((run) => run.status === 0),
      "no process of the session was found",
    );

    // The tab goes back to the connect page; the same server again, then the row is there, interrupted. The
    // toasts telling of the loss are closed first: they cover the bottom of the form.
    await app.browser.waitUntil(
      async () => app.main.exec(() => document.querySelector('[data-testid="connect-host"] input') !== null),
      { timeout: 60000, interval: 200, timeoutMsg: "the lost connection was not noticed" },
    );
    await app.browser.waitUntil(
      async () => app.main.exec(() => document.querySelector("app-toast-host")?.textContent?.includes("perdue")),
      { timeout: 30000, interval: 100, timeoutMsg: "no toast told of the lost connection" },
    );
    await app.main.exec(() => {
      for (const close of document.querySelectorAll('app-toast-host button[aria-label="Fermer"]')) close.click();
    });
    await fillForm(app, {
      user,
      port: Number(env.VELMAR_SSHD_PORT),
      auth: "key",
      keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
    });
    await submit(app);
    await connectedId(app);
    // Back on the server it was sent to, the row reads as one that can be resumed.
    await app.browser.waitUntil(
      async () => {
        const state = await transferState(app, "big.bin");
        return state?.status === "interrupted" && state.text === "Interrompu";
      },
      { timeout: 30000, timeoutMsg: "the upload was not shown interrupted" },
    );
    const partial = statSync(join(dir, "big.bin.velmarpart"));
    assert.ok(partial.size > 0 && partial.size < 384 * 1024 * 1024, `partial size ${partial.size}`);
    // Toasts of the lost connection may still cover the bottom panel: the button is pressed where it is.
    await el(app, '[data-testid="transfer-row"] [data-testid="transfer-resume"]');
    await app.main.exec(() => document.querySelector('[data-testid="transfer-resume"]').click());
    assert.deepEqual(await endedTransfer(app, "big.bin"), {
      direction: "upload",
      status: "done",
      text: "Terminé",
      verify: "ok",
    });
    assert.equal(await digestOf(join(dir, "big.bin")), await digestOf(local));
    rmSync(dir, { recursive: true, force: true });
  },
  { skip, budgetMs: 180000 },
);

suite.test(
  "a local file dragged onto the server pane is uploaded into its folder",
  async (app) => {
    const dir = remoteFolder(user, "e2e-drag");
    writeFileSync(join(app.dirs.home, "dragged.txt"), "dragged across\n");
    await connectWithChecks(app);
    await walkTo(app, dir);
    await dragBetween(
      app,
      '[data-testid="file-pane"] [data-entry="dragged.txt"]',
      '[data-dock-panel="server"] [data-testid="server-list"]',
    );
    assert.deepEqual(await endedTransfer(app, "dragged.txt"), {
      direction: "upload",
      status: "done",
      text: "Terminé",
      verify: "ok",
    });
    assert.equal(readFileSync(join(dir, "dragged.txt"), "utf8"), "dragged across\n");
    await el(app, serverRow("dragged.txt"));
    rmSync(dir, { recursive: true, force: true });
  },
  { skip, budgetMs: 120000 },
);

suite.test(
  "an upload cancelled from its row stops, is marked cancelled and never lands under its name",
  async (app) => {
    const dir = remoteFolder(user, "e2e-cancel");
    await startBigUpload(app, dir);
    await app.main.exec(() =>
      document.querySelector('[data-testid="transfer-row"] [data-testid="transfer-cancel"]').click(),
    );
    assert.deepEqual(await endedTransfer(app, "big.bin"), {
      direction: "upload",
      status: "cancelled",
      text: "Annulé",
      verify: null,
    });
    // The back end has stopped writing: the server closes the partial file, so nothing more can reach it.
    const partial = join(dir, "big.bin.velmarpart");
    await app.browser.waitUntil(async () => !heldOpen(partial), {
      timeout: 30000,
      timeoutMsg: "the server still holds the partial file open after the cancel",
    });
    assert.ok(!existsSync(join(dir, "big.bin")), "a cancelled upload landed under its name");
    rmSync(dir, { recursive: true, force: true });
  },
  { skip, budgetMs: 120000 },
);
