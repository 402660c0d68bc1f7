// Design mode in the real window: opened from the settings, the look changes live and is computed by the real style
// sheet; Escape asks, "Abandonner" puts every stored key back as it was, and "Terminé" stores the look so that a
// second window follows. A hidden key sequence unlocks the stars, whose sky draws.
import assert from "node:assert/strict";

import { e2eSuite } from "./harness/e2e.mjs";
import { clickInPage } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);

async function waitFor(win, what, check) {
  await win.select();
  await win.browser.waitUntil(check, {
    timeout: 45000,
    interval: 100,
    timeoutMsg: `window ${win.label}: ${what}`,
  });
}


const designShown = (win) =>
  win.exec(() => document.querySelector("app-design-panel") !== null);

/** Every stored "velmar:" key but the open section, which design mode keeps at once. */
const storedLook = (win) =>
  win.exec(() =>
    Object.fromEntries(
      Object.keys(localStorage)
        .filter(
          (key) => key.startsWith("velmar:") && key !== "velmar:design-section",
        )
        .sort()
        .map((key) => [key, localStorage.getItem(key)]),
    ),
  );

/** A token's colour as the page computes it. */
const computedColour = (win, token) =>
  win.exec((name) => {
    const probe = document.createElement("span");
    probe.style.color = `var(--${name})`;
    document.body.append(probe);
    const colour = getComputedStyle(probe).color;
    probe.remove();
    return colour;
  }, token);

async function openDesign(win) {
  await clickInPage(win, '[data-testid="open-settings"]');
  await waitFor(win, "the settings panel did not open", () =>
    win.exec(
      () => document.querySelector('[data-testid="settings-panel"]') !== null,
    ),
  );
  await clickInPage(win, '[data-tab="design"]');
  await waitFor(win, "design mode did not open", () => designShown(win));
}

/** Opens a section of the column unless it is open already. */
async function openSection(win, id) {
  const open = await win.exec(
    (css) =>
      document.querySelector(css)?.getAttribute("aria-expanded") === "true",
    `[data-section="${id}"] .section-head`,
  );
  if (!open) await clickInPage(win, `[data-section="${id}"] .section-head`);
  await waitFor(win, `section ${id} did not open`, () =>
    win.exec(
      (css) => document.querySelector(css) !== null,
      `[data-section="${id}"] .section-body`,
    ),
  );
}

suite.test(
  'Contraste with Jade is drawn live; Escape asks, and "Abandonner" leaves every stored key as it was',
  async (app) => {
    const win = app.main;
    const before = await storedLook(win);
    await openDesign(win);
    await openSection(win, "colors");
    await clickInPage(win, '[data-section="colors"] [data-value="contrast"]');
    await clickInPage(win, '[data-section="colors"] [data-value="jade"]');
    await waitFor(
      win,
      "the look did not change",
      async () => (await computedColour(win, "accent")) === "rgb(95, 199, 155)",
    );
    assert.equal(await computedColour(win, "elev-0"), "rgb(0, 0, 0)");
    assert.equal(
      await win.exec(
        () => document.querySelector('[data-design="state"]').textContent,
      ),
      "Non enregistré",
    );

    await win.exec(() => document.activeElement?.blur());
    await win.browser.keys(["Escape"]);
    await waitFor(win, "Escape did not ask", () =>
      win.exec(
        () =>
          document.querySelector('app-design-panel [role="alertdialog"]') !==
          null,
      ),
    );
    await clickInPage(win, '[data-design="discard"]');
    await waitFor(
      win,
      "design mode did not close",
      async () => !(await designShown(win)),
    );
    assert.notEqual(
      await win.exec(() => document.documentElement.dataset.theme),
      "contrast",
    );
    assert.notEqual(
      await win.exec(() => document.documentElement.dataset.accent),
      "jade",
    );
    assert.deepEqual(await storedLook(win), before);
  },
);

suite.test(
  '"Terminé" stores the look at once, and a second window follows',
  async (app) => {
    assert.equal(await app.main.value("window_open", {}), "w2");
    const w2 = await app.waitForWindow("w2");
    const win = app.main;
    await openDesign(win);
    await openSection(win, "colors");
    await clickInPage(win, '[data-section="colors"] [data-value="unloved"]');
    await openSection(win, "shapes");
    await clickInPage(win, '[data-section="shapes"] [data-value="grand"]');
    // A halo behind translucent panels, drawn by the real style sheet.
    await openSection(win, "fond");
    await clickInPage(win, '[data-section="fond"] [data-value="halo"]');
    await clickInPage(win, '[data-section="fond"] [role="switch"]');
    await waitFor(win, "the halo did not show", () =>
      win.exec(
        () => getComputedStyle(document.body, "::before").opacity === "0.35",
      ),
    );
    assert.match(await computedColour(win, "surface"), /0\.66\)$/);
    await clickInPage(win, '[data-design="done"]');
    await waitFor(
      win,
      "design mode did not close",
      async () => !(await designShown(win)),
    );
    assert.equal(
      await win.exec(() => localStorage.getItem("velmar:accent")),
      "unloved",
    );
    assert.equal(
      await win.exec(
        () => JSON.parse(localStorage.getItem("velmar:appearance")).text,
      ),
      "grand",
    );

    await waitFor(w2, "the second window did not follow", () =>
      w2.exec(
        () =>
          document.documentElement.dataset.accent === "unloved" &&
          document.documentElement.dataset.text === "grand",
      ),
    );
  },
);

/** How many of the starfield's pixels are lit. */
const litStars = (win) =>
  win.exec(() => {
    const canvas = document.querySelector("app-starfield canvas");
    if (!canvas || canvas.width === 0) return 0;
    const { data } = canvas
      .getContext("2d")
      .getImageData(0, 0, canvas.width, canvas.height);
    let lit = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) lit += 1;
    return lit;
  });

suite.test(
  "a hidden key sequence unlocks the stars, whose sky draws and outlives a reload",
  async (app) => {
    const win = app.main;
    assert.equal(await litStars(win), 0);
    await win.exec(() => document.activeElement?.blur());
    // Typed by the page itself in one go: WebKitGTK's WebDriver delivers keys one to two seconds apart on a busy
    // machine, longer than the pause that ends a sequence.
    await win.exec(() => {
      const keys = [
        "ArrowDown",
        "ArrowDown",
        "ArrowUp",
        ..."etoile",
        "ArrowRight",
        "ArrowLeft",
        "ArrowRight",
      ];
      for (const key of keys) {
        document.body.dispatchEvent(
          new KeyboardEvent("keydown", {
            key,
            bubbles: true,
            cancelable: true,
          }),
        );
      }
    });
    await waitFor(win, "the stars accent was not unlocked", () =>
      win.exec(() => document.documentElement.dataset.accent === "stars"),
    );
    await waitFor(
      win,
      "the starfield did not draw",
      async () => (await litStars(win)) > 0,
    );
    assert.deepEqual(
      await win.exec(() => JSON.parse(localStorage.getItem("velmar:secrets"))),
      ["stars"],
    );

    // Another accent, then a reload: the hidden one is still offered.
    await openDesign(win);
    await openSection(win, "colors");
    await clickInPage(win, '[data-section="colors"] [data-value="jade"]');
    await clickInPage(win, '[data-design="done"]');
    await waitFor(
      win,
      "the starfield did not clear",
      async () => (await litStars(win)) === 0,
    );
    // A mark on the old page tells it from the reloaded one.
    await win.exec(() => {
      window.beforeReload = true;
      location.reload();
    });
    await waitFor(win, "the window did not come back", () =>
      win.exec(
        () =>
          window.beforeReload === undefined &&
          document.documentElement.dataset.accent === "jade" &&
          document.querySelector('[data-testid="open-settings"]') !== null,
      ),
    );
    await openDesign(win);
    await openSection(win, "colors");
    assert.equal(
      await win.exec(
        () =>
          document.querySelector(
            '[data-section="colors"] [data-value="stars"]',
          ) !== null,
      ),
      true,
    );
  },
);
