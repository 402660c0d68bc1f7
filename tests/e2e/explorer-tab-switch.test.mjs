// The explorer outlives a visit to a tab that is not connected: a new tab shows its connect page while the explorer
// waits hidden, and back on the first tab the very same pane is there, scrolled where it was, its filter open.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { click, el, pressKeys, textOf, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

// The first tab's pane, wherever the explorer keeps it while another tab has the window.
const PANE = '[data-session-pane="s1"]';
const LIST = `${PANE} [data-testid="server-list"]`;

/** Enough files for the listing to scroll, most of them matching the filter. */
function remoteFixture() {
  const files = {};
  for (let index = 0; index < 160; index += 1) files[`file-${String(index).padStart(3, "0")}.txt`] = "x\n";
  for (let index = 0; index < 20; index += 1) files[`other-${index}.log`] = "y\n";
  const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-tab-switch", files);
  execFileSync("chmod", ["-R", "u+rwX,go+rX", dir]);
  return dir;
}

async function waitFor(app, condition, message) {
  await app.browser.waitUntil(condition, { timeout: 20000, interval: 100, timeoutMsg: message });
}

/** What the user sees of the explorer: whether it is shown, and its pane's marker, scroll, filter and count. */
async function explorerView(app) {
  return app.main.exec(
    (pane, list) => {
      const page = document.querySelector('[data-testid="explorer-page"]');
      const element = document.querySelector(pane);
      const field = element?.querySelector('[data-testid="server-filter-field"]');
      return {
        shown: page !== null && !page.hidden && page.offsetParent !== null,
        inert: page?.inert === true,
        marker: element?.__tabSwitchMarker ?? null,
        scrollTop: document.querySelector(list)?.scrollTop ?? null,
        filter: field && field.offsetParent !== null ? field.value : null,
        count: element?.querySelector('[data-testid="server-filter-count"]')?.textContent.trim() ?? null,
      };
    },
    PANE,
    LIST,
  );
}

suite.test(
  "the explorer stays alive behind a new tab's connect page and comes back scrolled and filtered",
  async (app) => {
    const dir = remoteFixture();
    await connectByKey(app);
    await walkTo(app, dir);

    await click(app, `${PANE} [data-testid="server-filter-toggle"]`);
    await app.main.exec((pane) => {
      const field = document.querySelector(`${pane} [data-testid="server-filter-field"]`);
      field.value = "file";
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }, PANE);
    await waitFor(
      app,
      async () => (await textOf(app, `${PANE} [data-testid="server-filter-count"]`)) === "160 sur 180",
      "the filter did not apply",
    );

    // Scrolled well down the filtered rows; the pane element is marked to tell it from a new one.
    await app.main.exec(
      (pane, list) => {
        document.querySelector(pane).__tabSwitchMarker = "first";
        const element = document.querySelector(list);
        element.scrollTop = element.scrollHeight / 2;
      },
      PANE,
      LIST,
    );
    await waitFor(app, async () => (await explorerView(app)).scrollTop > 0, "the listing did not scroll");
    const before = await explorerView(app);
    assert.equal(before.shown, true);
    assert.equal(before.filter, "file");

    // A new tab: its connect page, the explorer hidden and inert but still there.
    await pressKeys(app, { key: "t", ctrlKey: true });
    await el(app, '[data-testid="tab"][data-session="s2"]');
    await waitFor(
      app,
      async () =>
        app.main.exec(() => {
          const connect = document.querySelector('[data-session="s2"] app-connect-page');
          return connect !== null && connect.offsetParent !== null;
        }),
      "the new tab's connect page did not show",
    );
    await waitFor(app, async () => !(await explorerView(app)).shown, "the explorer was not hidden behind the new tab");
    const away = await explorerView(app);
    assert.equal(away.marker, "first", "the explorer's pane was destroyed when the new tab opened");

    // Back on the first tab: the same pane, where it was.
    await click(app, '[data-testid="tab"][data-session="s1"]');
    await waitFor(app, async () => (await explorerView(app)).shown, "the explorer did not come back");
    const after = await explorerView(app);
    assert.deepEqual(after, { ...before, inert: false });
  },
  { skip: sshdSkip },
);
