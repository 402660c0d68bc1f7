// The explorer's motions in the real window: pairing two tabs plays the 600 ms cut on the dock and a swap on the
// second pane's panel as it opens, and the pair still ends side by side; under the desktop's reduced motion nothing
// is played and the layout ends the same.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, openSecondTabByPassword, sshdSkip } from "./harness/server-fixtures.mjs";
import { el } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);

/** Writes down every animation the page starts, with where it plays and how long. */
async function recordAnimations(app) {
  await app.main.exec(() => {
    window.__played = [];
    const animate = Element.prototype.animate;
    Element.prototype.animate = function (keyframes, options) {
      const where = this.classList.contains("explorer-dock") ? "dock" : (this.getAttribute("data-dock-panel") ?? "?");
      window.__played.push({ where, duration: typeof options === "number" ? options : options?.duration });
      return animate.call(this, keyframes, options);
    };
  });
}

async function pairTabs(app) {
  await (await el(app, '[data-testid="tab"][data-session="s1"]')).click({ button: "right" });
  await el(app, 'app-context-menu [role="menuitem"]');
  await app.main.exec(() => document.querySelector('app-context-menu [role="menuitem"]').click());
  await el(app, '[data-dock-panel="server2"] [data-session-pane]');
}

for (const reduced of [false, true]) {
  suite.test(
    reduced
      ? "under reduced motion a pair forms with no motion and ends side by side"
      : "a pair forms with the cut on the dock and a swap on the second pane, and ends side by side",
    async (app) => {
      await connectByKey(app);
      await openSecondTabByPassword(app);
      assert.equal(
        await app.main.exec(() => matchMedia("(prefers-reduced-motion: reduce)").matches),
        reduced,
        "the desktop's motion setting did not reach the page",
      );
      await recordAnimations(app);
      await pairTabs(app);

      if (reduced) {
        assert.deepEqual(await app.main.exec(() => window.__played), []);
      } else {
        await app.browser
          .waitUntil(
            async () => (await app.main.exec(() => window.__played.some((item) => item.where === "server2"))) === true,
            { timeout: 45000, interval: 100 },
          )
          .catch(async () => {
            const played = await app.main.exec(() => window.__played);
            throw new Error(`no swap played on the second pane's panel: ${JSON.stringify(played)}`);
          });
        const played = await app.main.exec(() => window.__played);
        assert.deepEqual(played[0], { where: "dock", duration: 600 }, JSON.stringify(played));
      }

      // Once every motion has run out, the second pane stands right of the first.
      await app.browser.waitUntil(
        async () =>
          (await app.main.exec(
            () =>
              document
                .getAnimations()
                .filter((item) => item.playState === "running" && item.effect?.getTiming().iterations !== Infinity).length,
          )) === 0,
        { timeout: 45000, interval: 100, timeoutMsg: "a motion never ended" },
      );
      const [left, right] = await app.main.exec(() =>
        ["server", "server2"].map((panel) => {
          const rect = document.querySelector(`[data-dock-panel="${panel}"]`).getBoundingClientRect();
          return { left: rect.left, right: rect.right, width: rect.width };
        }),
      );
      assert.ok(left.width > 100 && right.width > 100, JSON.stringify({ left, right }));
      assert.ok(right.left >= left.right - 1, JSON.stringify({ left, right }));
    },
    {
      skip: sshdSkip,
      budgetMs: 150000,
      seed: reduced
        ? (dirs) => {
            mkdirSync(join(dirs.config, "gtk-3.0"), { recursive: true });
            writeFileSync(join(dirs.config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
          }
        : null,
    },
  );
}
