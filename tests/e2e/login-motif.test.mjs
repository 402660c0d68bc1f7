// The connect page's motif in the real window: its frames land in both corner canvases
// with black made transparent; the footer's switch stops and restarts it and the choice is kept; under the
// desktop's reduced motion there is neither motif nor switch.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectPage, el, textOf } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);

/** Per canvas: how many pixels are drawn, and whether its top-left pixel (black in the frame) stayed transparent. */
async function cornerPixels(app) {
  return app.main.exec(() =>
    [...document.querySelectorAll('[data-testid="login-motif-canvas"]')].map((canvas) => {
      if (canvas.width === 0) return { drawn: 0, cornerAlpha: -1 };
      const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      let drawn = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 0) drawn++;
      return { drawn, cornerAlpha: data[3] };
    }),
  );
}

async function motifShown(app) {
  return app.main.exec(() => document.querySelector('[data-testid="login-motif"]') !== null);
}

suite.test("the motif is drawn into both corners with black made transparent, and the switch stops and restarts it", async (app) => {
  await connectPage(app);
  await el(app, '[data-testid="login-motif"]');
  await app.browser
    .waitUntil(
      async () => {
        const corners = await cornerPixels(app);
        return corners.length === 2 && corners.every((corner) => corner.drawn > 100);
      },
      { timeout: 45000, interval: 200 },
    )
    .catch(async () => {
      throw new Error(`no frame reached the corners: ${JSON.stringify(await cornerPixels(app))}`);
    });
  for (const corner of await cornerPixels(app)) assert.equal(corner.cornerAlpha, 0, "black was drawn, not dropped");

  assert.equal(await textOf(app, '[data-testid="motion-switch"]'), "Couper l’animation");
  await (await el(app, '[data-testid="motion-switch"]')).click();
  await app.browser.waitUntil(async () => !(await motifShown(app)), { timeout: 45000, timeoutMsg: "the motif stayed" });
  assert.equal(await textOf(app, '[data-testid="motion-switch"]'), "Rallumer l’animation");
  const stored = await app.main.exec(() => JSON.parse(localStorage.getItem("velmar:settings") ?? "{}").loginMotion);
  assert.equal(stored, false);

  // The choice outlives a reload.
  await app.main.reload();
  await connectPage(app);
  await el(app, '[data-testid="motion-switch"]');
  assert.equal(await motifShown(app), false);

  await (await el(app, '[data-testid="motion-switch"]')).click();
  await el(app, '[data-testid="login-motif"]');
  assert.equal(await textOf(app, '[data-testid="motion-switch"]'), "Couper l’animation");
});

suite.test(
  "under reduced motion there is no motif and no switch",
  async (app) => {
    await connectPage(app);
    assert.equal(await app.main.exec(() => matchMedia("(prefers-reduced-motion: reduce)").matches), true);
    await el(app, '[data-testid="connect-page"] .foot');
    assert.equal(await motifShown(app), false);
    assert.equal(await app.main.exec(() => document.querySelector('[data-testid="motion-switch"]') !== null), false);
  },
  {
    seed: (dirs) => {
      mkdirSync(join(dirs.config, "gtk-3.0"), { recursive: true });
      writeFileSync(join(dirs.config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
    },
  },
);
