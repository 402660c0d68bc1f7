// Two tabs side by side in the real window against the harness's real sshd: the tab menu pairs them, each side's
// panel carries its session's title, and a file dragged from one side's pane onto the other's is moved between
// the two servers (a drag moves unless Alt is held).
import assert from "node:assert/strict";

import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, openSecondTabByPassword, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { dragBetween, el, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const RIGHT_PANE = '[data-dock-panel="server2"] [data-session-pane]';

async function waitFor(app, condition, message, timeout = 45000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

const dockTabText = (app, panel) =>
  app.main.exec((wanted) => document.querySelector(`[data-dock-tab="${wanted}"]`)?.textContent.trim() ?? "", panel);

suite.test(
  "two tabs shown side by side: the menu pairs them, each side is named, a drag moves across",
  async (app) => {
    const keyDir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-split-key", { "keep.txt": "" });
    const passwordDir = remoteFolder(env.VELMAR_SSH_PASSWORD_USER, "e2e-split-password", {
      "across.txt": "from the left side\n",
    });
    await connectByKey(app);
    await walkTo(app, keyDir);
    await openSecondTabByPassword(app);
    await walkTo(app, passwordDir);

    // The first tab's menu shows the second beside it: the second on the left, the first on the right.
    await (await el(app, '[data-testid="tab"][data-session="s1"]')).click({ button: "right" });
    await el(app, 'app-context-menu [role="menuitem"]');
    const chosen = await app.main.exec(() => {
      const item = document.querySelector('app-context-menu [role="menuitem"]');
      item.click();
      return item.textContent.trim();
    });
    assert.match(chosen, /^Côte à côte avec « .+ »$/);
    await el(app, `${RIGHT_PANE} [data-testid="server-row"][data-entry="keep.txt"]`);
    await el(app, '[data-dock-panel="server"] [data-session-pane] [data-testid="server-row"][data-entry="across.txt"]');
    const [left, right] = await app.main.exec(() =>
      ["s2", "s1"].map(
        (id) => document.querySelector(`[data-testid="tab"][data-session="${id}"] [data-testid="tab-title"]`).textContent,
      ),
    );
    await waitFor(app, async () => (await dockTabText(app, "server")).endsWith(`· ${left.trim()}`), "left unnamed");
    assert.ok((await dockTabText(app, "server2")).endsWith(`· ${right.trim()}`));

    await dragBetween(
      app,
      '[data-dock-panel="server"] [data-session-pane] [data-testid="server-row"][data-entry="across.txt"]',
      `${RIGHT_PANE} [data-testid="server-list"]`,
    );
    await waitFor(app, async () => existsSync(join(keyDir, "across.txt")), "the file did not cross to the other server");
    assert.equal(readFileSync(join(keyDir, "across.txt"), "utf8"), "from the left side\n");
    await el(app, `${RIGHT_PANE} [data-testid="server-row"][data-entry="across.txt"]`);
    await waitFor(app, async () => !existsSync(join(passwordDir, "across.txt")), "the moved file stayed at its source");
    rmSync(keyDir, { recursive: true, force: true });
    rmSync(passwordDir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);
