// Transfers between the local pane and FTP and FTPS tabs in the real window, against the harness's vsftpd: the
// server row's download button, a drag from the local pane and "Envoyer ici" with one transfer at a time, a large
// upload cancelled, a download cut off by the server resumed after reconnecting, and both directions over FTPS; the
// disk agreeing byte for byte each time. Long transfers run on the server held to 4 MiB/s, so that they last on any
// machine.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { transferState } from "./harness/transfer-rows.mjs";
import { connectFtp, ftpFolder, ftpSkip, saveFtpsProfile } from "./harness/server-fixtures.mjs";
import {
  click,
  connectedId,
  dragBetween,
  el,
  pressKeys,
  serverRow,
  walkTo,
} from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const MiB = 1024 * 1024;
const slowPort = () => Number(env.VELMAR_FTP_SLOW_PORT);
const localRow = (name) => `[data-testid="file-pane"] [data-entry="${name}"]`;

const digest = (bytes) => createHash("sha256").update(bytes).digest("hex");
const digestOf = (path) => digest(readFileSync(path));

/** The row's direction, status and text once the transfer has ended. */
async function endedTransfer(app, name) {
  let found = null;
  await app.browser.waitUntil(
    async () => {
      found = await transferState(app, name);
      return found !== null && found.status !== "queued" && found.status !== "active";
    },
    { timeout: 60000, interval: 100, timeoutMsg: `the transfer of ${name} did not end` },
  );
  return { direction: found.direction, status: found.status, text: found.text };
}

async function started(app, name) {
  await app.browser.waitUntil(async () => ((await transferState(app, name))?.progress ?? 0) > 0, {
    timeout: 45000,
    interval: 20,
    timeoutMsg: `the transfer of ${name} did not start`,
  });
}

/** Starts the upload of a local file with its row's send button. */
async function sendWithRowButton(app, name) {
  await (await el(app, localRow(name))).moveTo();
  await click(app, `${localRow(name)} [data-testid="file-pane-row-action"]`);
}

/** Starts the download of a server file with its row's button, into the local pane's folder. */
async function fetchWithRowButton(app, name) {
  await (await el(app, serverRow(name))).moveTo();
  await click(app, `${serverRow(name)} [data-testid="server-row-download"]`);
}

/** Every vsftpd process holding a connection of the port's clients: killing them cuts the server side off. */
function killSessionsOn(port) {
  const sockets = execFileSync("ss", ["-Htnp", "state", "established", `( sport = :${port} )`], { encoding: "utf8" });
  const pids = [...new Set([...sockets.matchAll(/pid=(\d+)/g)].map((match) => Number(match[1])))];
  assert.ok(pids.length > 0, "no session process was found");
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch (error) {
      // A process that ended since the listing (a finished data transfer) has nothing left to cut.
      if (error.code !== "ESRCH") throw error;
    }
  }
}

const done = (direction) => ({ direction, status: "done", text: "Terminé" });

suite.test(
  "on an FTP tab: the row's download button, a drag from the local pane, and Envoyer ici running one at a time",
  async (app) => {
    const fetched = randomBytes(2 * MiB + 17);
    const dir = ftpFolder("e2e-ftp-moves", { "remote.bin": fetched });
    const dragged = randomBytes(MiB + 3);
    const pair = { "one.bin": randomBytes(8 * MiB), "two.bin": randomBytes(8 * MiB + 1) };
    writeFileSync(join(app.dirs.home, "dragged.bin"), dragged);
    for (const [name, bytes] of Object.entries(pair)) writeFileSync(join(app.dirs.home, name), bytes);
    await connectFtp(app, { port: slowPort() });
    await connectedId(app);
    await walkTo(app, "/e2e-ftp-moves");

    await fetchWithRowButton(app, "remote.bin");
    assert.deepEqual(await endedTransfer(app, "remote.bin"), done("download"));
    assert.equal(digestOf(join(app.dirs.home, "remote.bin")), digest(fetched));
    await el(app, localRow("remote.bin"));

    await dragBetween(app, localRow("dragged.bin"), '[data-dock-panel="server"] [data-testid="server-list"]');
    assert.deepEqual(await endedTransfer(app, "dragged.bin"), done("upload"));
    assert.equal(digestOf(join(dir, "dragged.bin")), digest(dragged));
    await el(app, serverRow("dragged.bin"));

    // Every state the panel shows is counted: an FTP tab has one slot, so never two rows at once are running.
    await app.main.exec(() => {
      window.__mostRunning = 0;
      const count = () => {
        const running = document.querySelectorAll('[data-testid="transfer-row"][data-status="active"]').length;
        window.__mostRunning = Math.max(window.__mostRunning, running);
      };
      new MutationObserver(count).observe(document.body, {
        subtree: true,
        childList: true,
        attributes: true,
        attributeFilter: ["data-status"],
      });
    });
    await click(app, localRow("one.bin"));
    await app.main.exec((selector) => {
      document.querySelector(selector).dispatchEvent(new MouseEvent("click", { bubbles: true, ctrlKey: true }));
    }, localRow("two.bin"));
    await pressKeys(app, { key: "c", ctrlKey: true });
    await (await el(app, '[data-dock-panel="server"] [data-testid="server-list"]')).click({ button: "right" });
    await el(app, 'app-context-menu [role="menu"]');
    const chosen = await app.main.exec(() => {
      const item = [...document.querySelectorAll('app-context-menu [role="menuitem"]')].find((candidate) =>
        candidate.textContent.includes("Envoyer ici (2)"),
      );
      item?.click();
      return item !== undefined;
    });
    assert.ok(chosen, 'no menu item "Envoyer ici (2)"');
    for (const [name, bytes] of Object.entries(pair)) {
      assert.deepEqual(await endedTransfer(app, name), done("upload"));
      assert.equal(digestOf(join(dir, name)), digest(bytes));
    }
    assert.equal(await app.main.exec(() => window.__mostRunning), 1);
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: ftpSkip, budgetMs: 150000 },
);

suite.test(
  "a large FTP upload cancelled from its row stops and leaves nothing on the server, which browses on",
  async (app) => {
    const dir = ftpFolder("e2e-ftp-cancel", { "kept.txt": "kept\n" });
    writeFileSync(join(app.dirs.home, "big.bin"), randomBytes(64 * MiB));
    await connectFtp(app, { port: slowPort() });
    await connectedId(app);
    await walkTo(app, "/e2e-ftp-cancel");
    await sendWithRowButton(app, "big.bin");
    await started(app, "big.bin");
    await app.main.exec(() =>
      document.querySelector('[data-testid="transfer-row"] [data-testid="transfer-cancel"]').click(),
    );
    assert.deepEqual(await endedTransfer(app, "big.bin"), { direction: "upload", status: "cancelled", text: "Annulé" });
    await app.browser.waitUntil(async () => !existsSync(join(dir, "big.bin.velmarpart")), {
      timeout: 45000,
      interval: 100,
      timeoutMsg: "the partial file stayed on the server after the cancel",
    });
    assert.ok(!existsSync(join(dir, "big.bin")), "a cancelled upload landed under its name");
    // The connection serves on: a refresh lists the folder.
    await pressKeys(app, { key: "r", ctrlKey: true });
    await el(app, serverRow("kept.txt"));
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: ftpSkip, budgetMs: 150000 },
);

suite.test(
  "an FTP download cut off by the server resumes after reconnecting and ends identical",
  async (app) => {
    const bytes = randomBytes(48 * MiB);
    const dir = ftpFolder("e2e-ftp-resume", { "big.bin": bytes });
    await connectFtp(app, { port: slowPort() });
    await connectedId(app);
    await walkTo(app, "/e2e-ftp-resume");
    await fetchWithRowButton(app, "big.bin");
    await started(app, "big.bin");
    killSessionsOn(slowPort());

    // The dead connection is found by the watchdog: the tab goes back to the connect page, and says so.
    await app.browser.waitUntil(
      async () => app.main.exec(() => document.querySelector('[data-testid="connect-host"] input') !== null),
      { timeout: 90000, interval: 200, timeoutMsg: "the lost connection was not noticed" },
    );
    await app.browser.waitUntil(
      async () => app.main.exec(() => document.querySelector("app-toast-host")?.textContent?.includes("perdue")),
      { timeout: 30000, interval: 100, timeoutMsg: "no toast told of the lost connection" },
    );
    await app.main.exec(() => {
      for (const close of document.querySelectorAll('app-toast-host button[aria-label="Fermer"]')) close.click();
    });
    const partial = statSync(join(app.dirs.home, "big.bin.velmarpart"));
    assert.ok(partial.size > 0 && partial.size < bytes.length, `partial size ${partial.size}`);

    await connectFtp(app, { port: slowPort() });
    await connectedId(app);
    await app.browser.waitUntil(
      async () => {
        const state = await transferState(app, "big.bin");
        return state?.status === "interrupted" && state.text === "Interrompu";
      },
      { timeout: 45000, interval: 100, timeoutMsg: "the download was not shown interrupted and resumable" },
    );
    await app.main.exec(() => document.querySelector('[data-testid="transfer-resume"]').click());
    assert.deepEqual(await endedTransfer(app, "big.bin"), done("download"));
    assert.equal(digestOf(join(app.dirs.home, "big.bin")), digest(bytes));
    assert.ok(!existsSync(join(app.dirs.home, "big.bin.velmarpart")));
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: ftpSkip, budgetMs: 180000 },
);

suite.test(
  "on an FTPS tab from a saved profile: a download and an upload, byte for byte",
  async (app) => {
    const fetched = randomBytes(3 * MiB + 5);
    const sent = randomBytes(2 * MiB + 9);
    const dir = ftpFolder("e2e-ftps-moves", { "secure.bin": fetched });
    writeFileSync(join(app.dirs.home, "sent.bin"), sent);
    const id = await saveFtpsProfile(app, "coffre");
    await click(app, `[data-profile="${id}"] [data-testid="server-row"]`);
    assert.ok((await connectedId(app)).startsWith(`${id}#`));
    await walkTo(app, "/e2e-ftps-moves");

    await fetchWithRowButton(app, "secure.bin");
    assert.deepEqual(await endedTransfer(app, "secure.bin"), done("download"));
    assert.equal(digestOf(join(app.dirs.home, "secure.bin")), digest(fetched));
    await sendWithRowButton(app, "sent.bin");
    assert.deepEqual(await endedTransfer(app, "sent.bin"), done("upload"));
    assert.equal(digestOf(join(dir, "sent.bin")), digest(sent));
    rmSync(dir, { recursive: true, force: true });
  },
  {
    skip:
      ftpSkip ||
      (env.VELMAR_TEST_SECRET_SERVICE === "1" ? false : "no Secret Service: run under tests/servers/secret_service.sh"),
  },
);
