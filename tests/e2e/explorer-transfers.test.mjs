// Moving files with the explorer in the real window against the harness's real sshd: an upload from the local pane
// and a download from the server pane, each shown in the transfer panel and checked by SHA-256.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import {
  click,
  connectedId,
  el,
  fillForm,
  serverRow,
  submit,
  trustedHome,
  walkTo,
} from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const skip =
  env.VELMAR_TEST_SSHD === "1" ? false : "no loopback sshd: run under tests/servers/sshd.sh as root";
const user = env.VELMAR_SSH_KEY_USER;

function homeOf(name) {
  return execFileSync("getent", ["passwd", name], { encoding: "utf8" }).split(":")[5];
}

/** A fresh folder in the key user's home, owned by that user. */
function remoteFolder(name, files = {}) {
  const dir = join(homeOf(user), name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const [file, content] of Object.entries(files)) writeFileSync(join(dir, file), content);
  execFileSync("chown", ["-R", `${user}:`, dir]);
  return dir;
}

/** Connects the first tab by key, with the transfer check turned on. */
async function connectWithChecks(app) {
  await app.main.exec(() => {
    localStorage.setItem("velmar:settings", JSON.stringify({ verifyTransfers: true }));
    location.reload();
  });
  await trustedHome(app);
  writeFileSync(join(app.dirs.home, ".ssh", "known_hosts"), readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS));
  await fillForm(app, {
    user,
    port: Number(env.VELMAR_SSHD_PORT),
    auth: "key",
    keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
  });
  await submit(app);
  await connectedId(app);
  await el(app, '[data-testid="explorer-page"] [data-session-pane]');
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
    const dir = remoteFolder("e2e-transfers", { "remote.bin": fetched });
    writeFileSync(join(app.dirs.home, "up.bin"), sent);
    await connectWithChecks(app);
    await walkTo(app, dir);

    // The local pane's send button on a file: no file of that name on the server, so no question.
    await app.main.exec(() => document.querySelector('[data-testid="file-pane-list"]')?.scrollTo(0, 0));
    const local = await el(app, '[data-testid="file-pane"] [data-entry="up.bin"]');
    await local.moveTo();
    await click(app, '[data-testid="file-pane"] [data-entry="up.bin"] [data-testid="file-pane-row-action"]');
    assert.deepEqual(await endedTransfer(app, "up.bin"), { direction: "upload", status: "done", verify: "ok" });
    assert.deepEqual(readFileSync(join(dir, "up.bin")), sent);
    await el(app, serverRow("up.bin"));

    // The server row's download button, into the local pane's folder.
    await (await el(app, serverRow("remote.bin"))).moveTo();
    await click(app, `${serverRow("remote.bin")} [data-testid="server-row-download"]`);
    assert.deepEqual(await endedTransfer(app, "remote.bin"), { direction: "download", status: "done", verify: "ok" });
    assert.deepEqual(readFileSync(join(app.dirs.home, "remote.bin")), fetched);
    await el(app, '[data-testid="file-pane"] [data-entry="remote.bin"]');
    rmSync(dir, { recursive: true, force: true });
  },
  { skip, budgetMs: 120000 },
);
