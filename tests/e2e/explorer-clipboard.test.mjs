// The file clipboard in the real window against the harness's real sshd: a copy on one server pasted on another
// (a server-to-server transfer), a cut pasted in another folder of the same server, and a paste onto an existing
// file settled in the overwrite dialog.
import assert from "node:assert/strict";

import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { click, el, fillForm, pressKeys, serverPath, serverRow, submit, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const skip = sshdSkip;
const port = Number(env.VELMAR_SSHD_PORT);

async function waitFor(app, condition, message, timeout = 20000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

/** Selects the row alone, as a plain click does. */
async function selectRow(app, name) {
  await click(app, serverRow(name));
}

suite.test(
  "a copy pasted on another server, and a cut pasted in another folder of the same server",
  async (app) => {
    const source = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-clip-source", { "shared.txt": "from the key user\n" });
    const target = remoteFolder(env.VELMAR_SSH_PASSWORD_USER, "e2e-clip-target", { "sub/keep.txt": "" });
    await connectByKey(app);
    await walkTo(app, source);
    await selectRow(app, "shared.txt");
    await pressKeys(app, { key: "c", ctrlKey: true });

    // A second tab on the other account: the same sshd, another server for the clipboard.
    await pressKeys(app, { key: "t", ctrlKey: true });
    await fillForm(app, {
      user: env.VELMAR_SSH_PASSWORD_USER,
      port,
      auth: "password",
      secret: env.VELMAR_SSH_PASSWORD_PASSWORD,
    });
    await submit(app);
    await waitFor(
      app,
      async () => (await app.main.exec(() => document.querySelectorAll("[data-session-pane]").length)) === 2,
      "the second tab did not connect",
    );
    await walkTo(app, target);
    await pressKeys(app, { key: "v", ctrlKey: true });
    await el(app, serverRow("shared.txt"));
    await waitFor(app, async () => existsSync(join(target, "shared.txt")), "the copy did not reach the other server");
    assert.equal(readFileSync(join(target, "shared.txt"), "utf8"), "from the key user\n");
    assert.ok(existsSync(join(source, "shared.txt")), "a copy keeps its source");

    // Cut, open the subfolder, paste: moved on the server.
    await selectRow(app, "shared.txt");
    await pressKeys(app, { key: "x", ctrlKey: true });
    await app.browser.pause(600);
    await (await el(app, serverRow("sub"))).doubleClick();
    await waitFor(app, async () => (await serverPath(app)) === `${target}/sub`, "the subfolder did not open");
    await pressKeys(app, { key: "v", ctrlKey: true });
    await el(app, serverRow("shared.txt"));
    assert.ok(existsSync(join(target, "sub", "shared.txt")));
    await waitFor(app, async () => !existsSync(join(target, "shared.txt")), "the cut left its source");
    rmSync(source, { recursive: true, force: true });
    rmSync(target, { recursive: true, force: true });
  },
  { skip, budgetMs: 150000 },
);

suite.test(
  "a paste onto an existing file is settled in the overwrite dialog",
  async (app) => {
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-clip-overwrite", {
      "notes.txt": "new text\n",
      "old/notes.txt": "old text\n",
    });
    await connectByKey(app);
    await walkTo(app, dir);
    await selectRow(app, "notes.txt");
    await pressKeys(app, { key: "c", ctrlKey: true });
    await app.browser.pause(600);
    await (await el(app, serverRow("old"))).doubleClick();
    await waitFor(app, async () => (await serverPath(app)) === `${dir}/old`, "the folder did not open");
    await pressKeys(app, { key: "v", ctrlKey: true });
    await el(app, '[data-testid="overwrite-dialog"]');
    await click(app, '[data-testid="overwrite-overwrite"] button');
    await waitFor(
      app,
      async () => readFileSync(join(dir, "old", "notes.txt"), "utf8") === "new text\n",
      "the file was not replaced",
    );
    rmSync(dir, { recursive: true, force: true });
  },
  { skip, budgetMs: 120000 },
);
