// The explorer's dock in the real window, moved with WebDriver pointer actions: a press where the vertical handle
// of the top row meets the horizontal handle above the bottom panels moves both; a press along one handle, away
// from the corner, moves that one alone.
import assert from "node:assert/strict";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, sshdSkip } from "./harness/server-fixtures.mjs";
import { dragFrom, el } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);

/** The sizes that the two handles set, and where they meet. */
async function measure(app) {
  return app.main.exec(() => {
    const groupOf = (panel) => document.querySelector(`[data-dock-tab="${panel}"]`).closest("[data-dock-group]");
    const local = groupOf("local").getBoundingClientRect();
    const bottom = groupOf("transfers").getBoundingClientRect();
    const handles = (axis) =>
      [...document.querySelectorAll(`[data-dock-handle][data-axis="${axis}"]`)].map((handle) =>
        handle.getBoundingClientRect(),
      );
    // The vertical handle right of the local column, and the horizontal one along the bottom panels' top.
    const vertical = handles("x").find((rect) => Math.abs(rect.left - local.right) <= 2);
    const horizontal = handles("y").find((rect) => Math.abs(rect.bottom - bottom.top) <= 2);
    return {
      localWidth: local.width,
      bottomHeight: bottom.height,
      corner: { x: Math.round(vertical.left + vertical.width / 2), y: Math.round(horizontal.top + horizontal.height / 2) },
      alongVertical: { x: Math.round(vertical.left + vertical.width / 2), y: Math.round(vertical.top + vertical.height / 2) },
    };
  });
}

async function settledNear(app, wanted, message) {
  let last;
  await app.browser.waitUntil(
    async () => {
      last = await measure(app);
      return (
        Math.abs(last.localWidth - wanted.localWidth) <= 8 && Math.abs(last.bottomHeight - wanted.bottomHeight) <= 8
      );
    },
    { timeout: 45000, interval: 100, timeoutMsg: `${message}: ${JSON.stringify({ wanted, last })}` },
  );
}

suite.test(
  "a press where two handles meet moves both; a press along one handle moves that one alone",
  async (app) => {
    await connectByKey(app);
    await el(app, '[data-dock-tab="transfers"]');
    await app.main.select();

    const start = await measure(app);
    const atCorner = await app.main.exec(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest("[data-dock-handle]") !== null,
      start.corner,
    );
    assert.ok(atCorner, `no handle under the corner point ${JSON.stringify(start.corner)}`);

    await dragFrom(app, start.corner, 80, -50);
    await settledNear(
      app,
      { localWidth: start.localWidth + 80, bottomHeight: start.bottomHeight + 50 },
      "the corner drag did not move both handles",
    );

    const moved = await measure(app);
    await dragFrom(app, moved.alongVertical, -40, 30);
    await settledNear(
      app,
      { localWidth: moved.localWidth - 40, bottomHeight: moved.bottomHeight },
      "a drag along the vertical handle moved more than it",
    );
  },
  { skip: sshdSkip, budgetMs: 120000 },
);
