// The file clipboard in the real window against the harness's real sshd: a copy on one server pasted on another
// (a server-to-server transfer), a cut pasted in another folder of the same server, and a paste onto an existing
// file settled in the overwrite dialog.
import assert from "node:assert/strict";

import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, connectByPassword, openSecondTabByPassword, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { click, el, endClickRun, pressKeys, serverPath, serverRow, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const skip = sshdSkip;

async function waitFor(app, condition, message, timeout = 45000) {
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
    await openSecondTabByPassword(app);
    await walkTo(app, target);
    await pressKeys(app, { key: "v", ctrlKey: true });
    await el(app, serverRow("shared.txt"));
    await waitFor(app, async () => existsSync(join(target, "shared.txt")), "the copy did not reach the other server");
    assert.equal(readFileSync(join(target, "shared.txt"), "utf8"), "from the key user\n");
    assert.ok(existsSync(join(source, "shared.txt")), "a copy keeps its source");

    // Cut, open the subfolder, paste: moved on the server.
    await selectRow(app, "shared.txt");
    await pressKeys(app, { key: "x", ctrlKey: true });
    await endClickRun(app);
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
    await endClickRun(app);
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

suite.test(
  "a server file dragged out of one window onto another window's server pane moves there",
  async (app) => {
    const source = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-drag-source", { "across.txt": "between windows\n" });
    const target = remoteFolder(env.VELMAR_SSH_PASSWORD_USER, "e2e-drag-target");
    await connectByKey(app);
    await walkTo(app, source);

    // A second window, connected on the other account and showing the target folder; the page driver acts on it
    // through a view of the app whose main window is that one.
    assert.equal(await app.main.value("window_open", {}), "w2");
    const w2 = await app.waitForWindow("w2");
    const second = Object.create(app, { main: { value: w2 } });
    await connectByPassword(second);
    await el(second, '[data-testid="explorer-page"] [data-session-pane]');
    await walkTo(second, target);

    // In the first window: press on the row, move out past its right edge (over the second window, which the
    // cascade placed to the right and below), release there.
    await app.main.exec(async (selector) => {
      const row = document.querySelector(selector);
      const box = row.getBoundingClientRect();
      const at = (x, y) => ({
        bubbles: true,
        button: 0,
        buttons: 1,
        pointerId: 1,
        isPrimary: true,
        clientX: x,
        clientY: y,
      });
      const x0 = box.left + 30;
      const y0 = box.top + box.height / 2;
      row.dispatchEvent(new PointerEvent("pointerdown", at(x0, y0)));
      const path = [
        [x0 + 10, y0],
        [x0 + 40, y0],
        [window.innerWidth + 50, 400],
        [window.innerWidth + 50, 400],
      ];
      for (const [x, y] of path) {
        document.dispatchEvent(new PointerEvent("pointermove", at(x, y)));
        await new Promise((resolve) => setTimeout(resolve, 60));
      }
      document.dispatchEvent(new PointerEvent("pointerup", at(window.innerWidth + 50, 400)));
    }, serverRow("across.txt"));

    await app.browser.waitUntil(async () => existsSync(join(target, "across.txt")), {
      timeout: 30000,
      interval: 200,
      timeoutMsg: "the file did not reach the other window's server",
    });
    assert.equal(readFileSync(join(target, "across.txt"), "utf8"), "between windows\n");
    // Without Alt a drag moves: once copied across, the source goes.
    await app.browser.waitUntil(async () => !existsSync(join(source, "across.txt")), {
      timeout: 45000,
      timeoutMsg: "the moved file stayed at its source",
    });
    rmSync(source, { recursive: true, force: true });
    rmSync(target, { recursive: true, force: true });
  },
  { skip, budgetMs: 150000 },
);
