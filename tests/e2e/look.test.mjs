// Design mode in the real window: opened from the settings, the look changes live and is computed by the real style
// sheet; Escape asks, "Abandonner" puts every stored key back as it was, and "Terminé" stores the look so that a
// second window follows. A hidden key sequence unlocks the stars, whose sky draws. A theme exported from the workshop
// imports back through the real dialog path, and bad theme files are refused without changing anything. The unicorn's
// sparkles follow the pointer. The brand mark wears the accent's pictures on its plate, the rainbow's turning with
// the window's hue. A spot of the free gradient, changed in design mode, is drawn and stays after a reload. The
// automatic theme follows the desktop's colour scheme, served by a real Settings portal on the run's own bus, live.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  truncateSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after } from "node:test";
import { crc32, deflateSync } from "node:zlib";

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
  // The status bar comes in its own chunk with the first settled tab: its button may not be drawn yet.
  await waitFor(win, "the settings button was not drawn", () =>
    win.exec(
      () => document.querySelector('[data-testid="open-settings"]') !== null,
    ),
  );
  await clickInPage(win, '[data-testid="open-settings"]');
  await waitFor(win, "the settings panel did not open", () =>
    win.exec(
      () => document.querySelector('[data-testid="settings-panel"]') !== null,
    ),
  );
  await clickInPage(win, '[data-tab="design"]');
  await waitFor(win, "design mode did not open", () => designShown(win));
}

/** Leaves design mode by one of its buttons. */
async function leaveDesign(win, button) {
  await clickInPage(win, `[data-design="${button}"]`);
  await waitFor(
    win,
    "design mode did not close",
    async () => !(await designShown(win)),
  );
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

/** The connect page's brand mark as drawn: its accent, its pictures once loaded, the icon's share and filter. */
const headerMark = (win) =>
  win.exec(() => {
    const mark = document.querySelector("app-connect-page h1 app-velmar-mark");
    if (!mark) return null;
    const loaded = (img) => (img?.complete ? img.naturalWidth : 0);
    const plate = mark.querySelector("img.plate");
    const icon = mark.querySelector("img.icon");
    return {
      accent: mark.dataset.accent,
      plate: plate?.getAttribute("src"),
      icon: icon.getAttribute("src"),
      loaded: loaded(plate) > 0 && loaded(icon) > 0,
      share: Math.round(
        (icon.getBoundingClientRect().width /
          mark.getBoundingClientRect().width) *
          100,
      ),
      filter: getComputedStyle(icon).filter,
    };
  });

suite.test(
  "the brand mark wears the accent on its plate, and the rainbow's turns with the window's hue",
  async (app) => {
    const win = app.main;
    await waitFor(
      win,
      "the connect page's mark was not drawn",
      async () => (await headerMark(win))?.loaded === true,
    );
    assert.deepEqual(
      { ...(await headerMark(win)), filter: undefined },
      {
        accent: "velmar",
        plate: "/assets/webp/logos/velmar-bg.webp",
        icon: "/assets/webp/logos/velmar-icon.webp",
        loaded: true,
        share: 53,
        filter: undefined,
      },
    );

    await openDesign(win);
    await openSection(win, "colors");
    await clickInPage(win, '[data-section="colors"] [data-value="jade"]');
    await waitFor(win, "the mark did not follow the accent", async () => {
      const mark = await headerMark(win);
      return mark?.loaded && mark.icon === "/assets/webp/logos/jade-icon.webp";
    });
    // Every tile wears its own accent's plate, drawn from the embedded pictures.
    assert.deepEqual(
      await win.exec(() =>
        [...document.querySelectorAll("app-accent-tiles app-velmar-mark")].map(
          (mark) =>
            `${mark.dataset.accent}:${mark.querySelector("img.plate").naturalWidth}`,
        ),
      ),
      ["velmar:512", "unloved:512", "jade:512"],
    );
    await app.saveScreenshot("look-marks");
    await leaveDesign(win, "done");

    await win.exec(() => {
      localStorage.setItem("velmar:accent", "rainbow");
      location.reload();
    });
    await waitFor(win, "the rainbow's mark was not drawn", async () => {
      const mark = await headerMark(win);
      return mark?.accent === "rainbow" && mark.loaded;
    });
    assert.equal(
      (await headerMark(win)).icon,
      "/assets/webp/logos/velmar-icon.webp",
    );
    // It follows the window's own hue: the filter is the hue's distance from Velmar's, both read at one moment.
    const { filter, hue } = await win.exec(() => ({
      filter: getComputedStyle(
        document.querySelector("app-connect-page h1 app-velmar-mark img.icon"),
      ).filter,
      hue: Number(
        getComputedStyle(document.documentElement).getPropertyValue(
          "--accent-h",
        ),
      ),
    }));
    assert.match(filter, /^hue-rotate\(-?[\d.]+deg\)$/);
    assert.ok(
      Math.abs(parseFloat(filter.slice(11)) - (hue - 211)) < 0.5,
      `${filter} for hue ${hue}`,
    );
  },
);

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
    await leaveDesign(win, "discard");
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
    await leaveDesign(win, "done");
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

/** The gradient drawn behind the window, as the page computes it. */
const drawnGradient = (win) =>
  win.exec(() => {
    const layer = getComputedStyle(document.body, "::before");
    return { image: layer.backgroundImage, opacity: layer.opacity };
  });

// The first spot made a ring, then stretched: a radial gradient at the default spot's place, hollow in the middle.
const RING =
  /^radial-gradient\(64% 64% at 10% 0%, rgba\(0, 0, 0, 0\) 40%, rgba\([\d, .]+\) 58%, rgba\(0, 0, 0, 0\) 78%\), radial-gradient\(48% 48% at 92% 100%/;

suite.test(
  "a spot changed in the free gradient is drawn behind the window and outlives a reload",
  async (app) => {
    const win = app.main;
    await openDesign(win);
    await openSection(win, "fond");
    await clickInPage(win, '[data-section="fond"] [data-value="libre"]');
    await waitFor(win, "the spots editor did not show", () =>
      win.exec(() => document.querySelector("app-spots-editor") !== null),
    );
    await clickInPage(win, 'app-spots-editor [data-value="ring"]');
    // The size slider moved to 64 %, reported as the range input reports a drag.
    await win.exec(() => {
      const range = document.querySelector(
        'app-spots-editor app-slider input[type="range"]',
      );
      range.value = "64";
      range.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await waitFor(win, "the ring was not drawn", async () =>
      RING.test((await drawnGradient(win)).image),
    );
    assert.equal((await drawnGradient(win)).opacity, "0.35");
    await leaveDesign(win, "done");

    await win.exec(() => {
      window.beforeReload = true;
      location.reload();
    });
    await waitFor(win, "the window did not come back", () =>
      win.exec(
        () =>
          window.beforeReload === undefined &&
          document.documentElement.dataset.gradient === "libre",
      ),
    );
    assert.match((await drawnGradient(win)).image, RING);
    assert.deepEqual(
      await win.exec(
        () => JSON.parse(localStorage.getItem("velmar:appearance")).spots[0],
      ),
      {
        shape: "ring",
        x: 10,
        y: 0,
        size: 64,
        angle: 112,
        color: 0,
        tint: null,
        alpha: 100,
      },
    );
  },
);

/** A PNG of the given size in squares of two colours, small on disk however large it is drawn. */
function checkeredPng(width, height) {
  const row = Buffer.alloc(1 + width * 3);
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    const line = Buffer.from(row);
    for (let x = 0; x < width; x += 1) {
      const light = ((x >> 8) + (y >> 8)) % 2 === 0;
      line.set(light ? [224, 85, 159] : [47, 158, 110], 1 + x * 3);
    }
    rows.push(line);
  }
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The mark editor's reason for refusing the last picture, or null. */
const markProblem = (win) =>
  win.exec(
    () =>
      document.querySelector('[data-mark="problem"]')?.textContent.trim() ??
      null,
  );

suite.test(
  "a 6000 × 4000 watermark picture is scaled, drawn and outlives a reload; a file over 20 MiB, a text and a folder are refused",
  async (app) => {
    const win = app.main;
    await openDesign(win);
    await openSection(win, "watermark");
    await clickInPage(win, '[data-section="watermark"] [data-value="shown"]');
    await waitFor(win, "the picture button was not drawn", () =>
      win.exec(() => document.querySelector('[data-mark="choose"]') !== null),
    );
    await clickInPage(win, '[data-mark="choose"]');
    await waitFor(win, "the picture was not taken", () =>
      win.exec(
        () =>
          document.querySelector('[data-mark="preview"] img')?.complete ===
          true,
      ),
    );
    const taken = await win.exec(() => {
      const img = document.querySelector('[data-mark="preview"] img');
      return {
        src: img.getAttribute("src"),
        width: img.naturalWidth,
        height: img.naturalHeight,
      };
    });
    assert.match(taken.src, /^data:image\/(webp|png);base64,/);
    assert.ok(taken.src.length <= 2_000_000, `${taken.src.length} characters`);
    // 920 × 613 at most, the shape kept.
    assert.ok(taken.width <= 920 && taken.width >= 400, `${taken.width} wide`);
    assert.equal(Math.round((taken.width * 2) / 3), taken.height);
    assert.equal(
      await win.exec(() => document.documentElement.dataset.mark),
      "image",
    );
    assert.equal(await markProblem(win), null);
    await leaveDesign(win, "done");

    await win.reload();
    await waitFor(win, "the picture did not come back", () =>
      win.exec(() => document.documentElement.dataset.mark === "image"),
    );
    const stored = await win.exec(() =>
      JSON.parse(localStorage.getItem("velmar:appearance")),
    );
    assert.equal(stored.markImage, taken.src);
    assert.deepEqual(
      [stored.markMode, stored.watermark, stored.markOpacity],
      ["image", true, 14],
    );
    assert.equal(
      await win.exec(() =>
        document.documentElement.style.getPropertyValue("--mark-image"),
      ),
      `url("${taken.src}")`,
    );

    // Each refused file leaves the look and every stored key as they were, and says why.
    const before = await storedLook(win);
    await openDesign(win);
    await openSection(win, "watermark");
    for (const reason of [
      "L’image dépasse 20 Mio.",
      "Cette image n’a pas pu être lue.",
      /^Ouverture de .*folder impossible : Is a directory/,
    ]) {
      await clickInPage(win, '[data-mark="choose"]');
      await waitFor(win, `no reason ${reason}`, async () => {
        const shown = await markProblem(win);
        return typeof reason === "string"
          ? shown === reason
          : reason.test(shown ?? "");
      });
      assert.equal(
        await win.exec(() =>
          document
            .querySelector('[data-mark="preview"] img')
            .getAttribute("src"),
        ),
        taken.src,
      );
    }
    assert.equal(
      await win.exec(
        () => document.querySelector('[data-design="state"]').textContent,
      ),
      "Aucun changement",
    );
    await leaveDesign(win, "done");
    assert.deepEqual(await storedLook(win), before);
  },
  {
    seed: (dirs) => {
      const picture = join(dirs.root, "large.png");
      writeFileSync(picture, checkeredPng(6000, 4000));
      // Sparse: one byte past the limit without writing 20 MiB.
      const tooLarge = join(dirs.root, "too-large.png");
      writeFileSync(tooLarge, "");
      truncateSync(tooLarge, 20_971_521);
      const text = join(dirs.root, "notes.png");
      writeFileSync(text, "not a picture");
      const folder = join(dirs.root, "folder");
      mkdirSync(folder);
      dirs.env.VELMAR_TEST_OPEN_DIALOG = JSON.stringify([
        picture,
        tooLarge,
        text,
        folder,
      ]);
    },
  },
);

/** How many pixels of a decorative layer's canvas are lit. */
const litPixels = (win, canvasSelector) =>
  win.exec((css) => {
    const canvas = document.querySelector(css);
    if (!canvas || canvas.width === 0) return 0;
    const { data } = canvas
      .getContext("2d")
      .getImageData(0, 0, canvas.width, canvas.height);
    let lit = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) lit += 1;
    return lit;
  }, canvasSelector);

const litStars = (win) => litPixels(win, "app-starfield canvas");
const litSparkles = (win) => litPixels(win, "app-sparkles canvas");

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

suite.test(
  "with the unicorn accent, sparkles follow the pointer and fade away",
  async (app) => {
    const win = app.main;
    await win.exec(() => {
      localStorage.setItem("velmar:accent", "unicorn");
      location.reload();
    });
    await waitFor(win, "the window did not come back", () =>
      win.exec(
        () =>
          document.documentElement.dataset.accent === "unicorn" &&
          document.querySelector("app-sparkles canvas")?.width > 0,
      ),
    );
    assert.equal(await litSparkles(win), 0);
    await win.exec(() => {
      for (let x = 100; x <= 400; x += 10)
        window.dispatchEvent(
          new PointerEvent("pointermove", { clientX: x, clientY: 300 }),
        );
    });
    await waitFor(
      win,
      "no sparkle was drawn",
      async () => (await litSparkles(win)) > 0,
    );
    await waitFor(
      win,
      "the sparkles did not fade away",
      async () => (await litSparkles(win)) === 0,
    );
  },
);

/** The theme files the dialog is answered with, in order: the exported one, then the bad ones of BAD_THEMES. */
const EXPORTED = "velmar-theme-ete-indien.json";
const theme = (over) =>
  JSON.stringify({
    app: "Velmar",
    kind: "theme",
    format: 1,
    name: "x",
    ...over,
  });
const BAD_THEMES = [
  [
    "unparseable.json",
    '{"app": "Velmar",',
    "Ce fichier n'est pas du JSON lisible.",
  ],
  [
    "foreign.json",
    JSON.stringify({ app: "Ailleurs", kind: "theme" }),
    "Ce fichier n'est pas un thème Velmar.",
  ],
  [
    "member.json",
    theme({ base: "light", tokens: "#ffffff" }),
    "Le champ « tokens » n’a pas le type attendu.",
  ],
  [
    "token.json",
    theme({ base: "light", tokens: { text: "#ffff" } }),
    "La couleur « text » n’est ni #rgb ni #rrggbb.",
  ],
  [
    "large.json",
    theme({ base: "light", pad: "x".repeat(4 * 1024 * 1024) }),
    "Le fichier dépasse 4 Mio.",
  ],
];

/** What a theme import could change on screen: the root's attributes and inline custom properties. */
const shownLook = (win) =>
  win.exec(() => {
    const root = document.documentElement;
    return Object.fromEntries(
      [...root.attributes]
        .filter(
          (attribute) =>
            attribute.name.startsWith("data-") || attribute.name === "style",
        )
        .map((attribute) => [attribute.name, attribute.value]),
    );
  });

/** Records every toast shown from now on, as "message | detail", so a short-lived one is not missed. */
const recordToasts = (win) =>
  win.exec(() => {
    window.__toastsSeen = [];
    const read = () => {
      for (const toast of document.querySelectorAll(".toast")) {
        const message = toast.querySelector(".message")?.textContent.trim();
        const detail = toast.querySelector(".detail")?.textContent.trim() ?? "";
        const line = `${message} | ${detail}`;
        if (window.__toastsSeen.at(-1) !== line) window.__toastsSeen.push(line);
      }
    };
    new MutationObserver(read).observe(document.body, {
      childList: true,
      subtree: true,
      characterData: true,
    });
  });

const toastSeen = (win, line) =>
  win.exec((wanted) => window.__toastsSeen.includes(wanted), line);

suite.test(
  "a theme exported from the workshop imports back, and bad theme files change nothing",
  async (app) => {
    const win = app.main;
    const downloads = join(app.dirs.home, "Downloads");
    // The workshop, found once already.
    await win.exec(() => localStorage.setItem("velmar:atelier", "1"));
    await win.reload();
    await waitFor(win, "the settings button was not drawn", () =>
      win.exec(
        () => document.querySelector('[data-testid="open-settings"]') !== null,
      ),
    );
    await recordToasts(win);
    await openDesign(win);
    await openSection(win, "atelier");
    await clickInPage(win, '[data-design="atelier-begin"]');
    await waitFor(win, "the workshop did not start", () =>
      win.exec(() => document.querySelectorAll("[data-token]").length === 15),
    );
    const started = await win.exec(
      () => document.querySelector('[data-token="text"] code').textContent,
    );
    assert.equal(
      `rgb(${started
        .slice(1)
        .match(/../g)
        .map((hex) => parseInt(hex, 16))
        .join(", ")})`,
      await computedColour(win, "text"),
    );
    // The accent through its colour field: the swatch opens the popover, a key press turns the hue, the hex field
    // takes typed digits, and Escape closes the popover while design mode stays without asking.
    const field = '[data-token="accent"]';
    const hue = () =>
      win.exec(
        (css) =>
          Number(
            document
              .querySelector(`${css} [data-color="hue"]`)
              ?.getAttribute("aria-valuenow"),
          ),
        field,
      );
    await clickInPage(win, `${field} [data-color="swatch"]`);
    await waitFor(win, "the colour popover did not open", () =>
      win.exec(
        (css) =>
          document.querySelector(`${css} [data-color="popover"]`) !== null,
        field,
      ),
    );
    const hueBefore = await hue();
    await win.exec(
      (css) => document.querySelector(`${css} [data-color="hue"]`).focus(),
      field,
    );
    await win.browser.keys(["ArrowRight"]);
    await waitFor(
      win,
      "the hue did not turn",
      async () => (await hue()) === (hueBefore + 1) % 360,
    );
    await win.exec((css) => {
      const hex = document.querySelector(`${css} [data-field="hex"]`);
      hex.focus();
      hex.select();
    }, field);
    await win.browser.keys([..."12AB34", "Enter"]);
    await waitFor(
      win,
      "the typed colour was not taken",
      async () => (await computedColour(win, "accent")) === "rgb(18, 171, 52)",
    );
    await win.browser.keys(["Escape"]);
    await waitFor(win, "the colour popover did not close", () =>
      win.exec(
        (css) =>
          document.querySelector(`${css} [data-color="popover"]`) === null,
        field,
      ),
    );
    assert.equal(await designShown(win), true);
    assert.equal(
      await win.exec(() => document.querySelector('[role="alertdialog"]')),
      null,
    );
    assert.equal(
      await win.exec(
        () => JSON.parse(localStorage.getItem("velmar:recent-colors"))[0],
      ),
      "#12ab34",
    );
    await win.exec(() => {
      const name = document.querySelector('[data-design="theme-name"]');
      name.value = "Été indien!";
      name.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await waitFor(
      win,
      "the token did not change",
      async () => (await computedColour(win, "accent")) === "rgb(18, 171, 52)",
    );

    await clickInPage(win, '[data-design="theme-export"]');
    await waitFor(win, "the export was not announced", async () =>
      toastSeen(win, `Thème exporté | ${join(downloads, EXPORTED)}`),
    );
    const exported = JSON.parse(
      readFileSync(join(downloads, EXPORTED), "utf8"),
    );
    assert.deepEqual(Object.keys(exported), [
      "app",
      "kind",
      "format",
      "name",
      "base",
      "accent",
      "tokens",
      "appearance",
    ]);
    assert.equal(exported.name, "Été indien!");
    assert.equal(exported.tokens.accent, "#12ab34");
    assert.equal(exported.tokens.text, started);
    assert.equal(Object.keys(exported.tokens).length, 15);
    assert.equal(typeof exported.appearance.gradient, "string");

    // Another look, then the file back: the workshop's colours return.
    await clickInPage(win, '[data-design="atelier-reset"]');
    await openSection(win, "colors");
    await clickInPage(win, '[data-section="colors"] [data-value="contrast"]');
    await waitFor(
      win,
      "the custom colours stayed",
      async () => (await computedColour(win, "accent")) !== "rgb(18, 171, 52)",
    );
    await openSection(win, "atelier");
    await clickInPage(win, '[data-design="theme-import"]');
    await waitFor(win, "the import was not announced", async () =>
      toastSeen(win, "Thème importé | Été indien!"),
    );
    assert.equal(await computedColour(win, "accent"), "rgb(18, 171, 52)");
    assert.equal(
      await win.exec(() => document.documentElement.dataset.theme),
      exported.base,
    );
    await leaveDesign(win, "done");
    assert.equal(
      await win.exec(
        () =>
          JSON.parse(localStorage.getItem("velmar:custom-theme")).tokens.accent,
      ),
      "#12ab34",
    );

    // Each bad file: refused with its reason, and neither the look nor a stored key moves.
    const look = await shownLook(win);
    const stored = await storedLook(win);
    await openDesign(win);
    await openSection(win, "atelier");
    for (const [file, , detail] of BAD_THEMES) {
      await clickInPage(win, '[data-design="theme-import"]');
      await waitFor(win, `${file} was not refused`, async () =>
        toastSeen(win, `Import impossible | ${detail}`),
      );
      assert.deepEqual(await shownLook(win), look, file);
      assert.deepEqual(await storedLook(win), stored, file);
    }
    assert.equal(
      await win.exec(
        () => document.querySelector('[data-design="state"]').textContent,
      ),
      "Aucun changement",
    );
  },
  {
    seed: (dirs) => {
      const paths = [join(dirs.home, "Downloads", EXPORTED)];
      for (const [file, text] of BAD_THEMES) {
        writeFileSync(join(dirs.root, file), text);
        paths.push(join(dirs.root, file));
      }
      dirs.env.VELMAR_TEST_OPEN_DIALOG = JSON.stringify(paths);
    },
  },
);

// The run's own desktop session: a bus that starts Debian's Settings portal (with its GTK backend, for GNOME) and
// dconf in folders of its own, so the colour scheme set as the desktop sets it reaches no other test. Its document
// portal mounts a file system in the runtime folder, which goes only with the bus, after the program.
let desktopBus = null;
function startDesktopBus(dirs, display) {
  const root = mkdtempSync(join(tmpdir(), "velmar-desktop-"));
  for (const folder of ["home", "config", "runtime"]) mkdirSync(join(root, folder));
  chmodSync(join(root, "runtime"), 0o700);
  const env = {
    ...process.env,
    ...dirs.env,
    HOME: join(root, "home"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_RUNTIME_DIR: join(root, "runtime"),
    DISPLAY: display,
    NO_AT_BRIDGE: "1",
    XDG_CURRENT_DESKTOP: "GNOME",
  };
  delete env.GSETTINGS_BACKEND;
  const [address, pid] = execFileSync(
    "dbus-daemon",
    ["--session", "--fork", "--print-address=1", "--print-pid=1"],
    { env, encoding: "utf8" },
  )
    .trim()
    .split("\n");
  desktopBus = {
    root,
    env: { ...env, DBUS_SESSION_BUS_ADDRESS: address },
    pid: Number(pid),
  };
  return desktopBus.env;
}
function stopDesktopBus() {
  if (desktopBus === null) return;
  try {
    process.kill(desktopBus.pid);
  } catch {
    // already gone
  }
  // The document portal leaves with the bus, but on a busy machine its mount can outlast any wait: detach it
  // first (lazily, so a portal still inside lets go), then remove the folders.
  try {
    execFileSync("fusermount3", ["-u", "-z", join(desktopBus.root, "runtime", "doc")], { stdio: "ignore" });
  } catch {
    // not mounted, or already gone
  }
  rmSync(desktopBus.root, { recursive: true, force: true, maxRetries: 100, retryDelay: 100 });
  desktopBus = null;
}
// Only once the program has gone: it leaves with its session bus.
after(stopDesktopBus);
const setDesktopScheme = (value) =>
  execFileSync("gsettings", ["set", "org.gnome.desktop.interface", "color-scheme", value], {
    env: desktopBus.env,
  });
const shownTheme = (win) => win.exec(() => document.documentElement.getAttribute("data-theme"));

suite.test(
  "the automatic theme follows the desktop's colour scheme live",
  async (app) => {
    const win = app.main;
    await waitFor(win, "the automatic theme did not follow the desktop's dark scheme", async () =>
      (await shownTheme(win)) === "dark",
    );
    setDesktopScheme("prefer-light");
    await waitFor(win, "the automatic theme did not follow the desktop to light", async () =>
      (await shownTheme(win)) === "light",
    );
    assert.equal(await win.exec(() => matchMedia("(prefers-color-scheme: dark)").matches), false);
    setDesktopScheme("prefer-dark");
    await waitFor(win, "the automatic theme did not follow the desktop back to dark", async () =>
      (await shownTheme(win)) === "dark",
    );
  },
  {
    launch: (dirs, display) => {
      const env = startDesktopBus(dirs, display);
      setDesktopScheme("prefer-dark");
      return { env: { DBUS_SESSION_BUS_ADDRESS: env.DBUS_SESSION_BUS_ADDRESS } };
    },
  },
);
