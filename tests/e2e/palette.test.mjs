// The command palette in the real window against the harness's real sshd: mod+k opens it, "par" ranks the parent
// folder first, a typed absolute path is offered alone and goes there, and a folder browsed inside the palette leaves
// the tab where it is until Enter lists it there.
import assert from "node:assert/strict";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { el, fillInput, pressKeys, serverPath, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

const FIELD = '[data-testid="palette-field"]';

async function waitFor(app, condition, message) {
  await app.browser.waitUntil(condition, { timeout: 45000, interval: 100, timeoutMsg: message });
}

/** mod+k, then the field has the focus, as the palette gives it on its next frame. */
async function openPalette(app) {
  await pressKeys(app, { key: "k", ctrlKey: true });
  await el(app, FIELD);
  await waitFor(
    app,
    async () => app.main.exec((field) => document.activeElement === document.querySelector(field), FIELD),
    "the palette's field did not take the focus",
  );
}

/** The query set and announced as typed input. */
async function query(app, text) {
  await fillInput(app.main, FIELD, text);
}

async function rows(app) {
  return app.main.exec(() =>
    [...document.querySelectorAll('[data-testid="palette-row"]')].map((row) => ({
      id: row.getAttribute("data-command"),
      label: row.querySelector(".label")?.textContent,
    })),
  );
}

async function paletteOpen(app) {
  return app.main.exec(() => document.querySelector('[data-testid="command-palette"]') !== null);
}

suite.test(
  'mod+k opens the palette, "par" ranks the parent folder first, Escape closes it and a theme command applies',
  async (app) => {
    await connectByKey(app);
    await openPalette(app);
    await app.browser.keys(["p", "a", "r"]);
    await waitFor(app, async () => (await rows(app))[0]?.label === "Dossier parent", "Dossier parent was not first");
    await app.browser.keys("Escape");
    await waitFor(app, async () => !(await paletteOpen(app)), "Escape did not close the palette");

    // A theme command applies at once.
    await openPalette(app);
    await query(app, "contraste");
    await waitFor(app, async () => (await rows(app))[0]?.id === "theme:contrast", "Thème Contraste was not offered");
    await app.browser.keys("Enter");
    await waitFor(
      app,
      async () => (await app.main.exec(() => document.documentElement.getAttribute("data-theme"))) === "contrast",
      "the contrast theme did not apply",
    );
    assert.equal(await app.main.exec(() => localStorage.getItem("velmar:theme")), "contrast");
  },
  { skip: sshdSkip },
);

suite.test(
  "a typed absolute path is the only offer and goes there; a folder browsed in the palette is listed on Enter",
  async (app) => {
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-palette", {
      "Deep/Inner/leaf.txt": "leaf\n",
      "Deep/note.txt": "note\n",
      "top.txt": "top\n",
    });
    await connectByKey(app);
    await walkTo(app, dir.split("/").slice(0, -1).join("/"));

    // The path as typed, capital letters kept, is the one command offered, and Enter lists it in the tab.
    await openPalette(app);
    await query(app, `${dir}/Deep`);
    let offered = [];
    await app.browser.waitUntil(
      async () => {
        offered = await rows(app);
        return offered.length === 1 && offered[0].label === `Aller à ${dir}/Deep`;
      },
      { timeout: 45000, interval: 100, timeoutMsg: "the go-to was not the only offer" },
    );
    assert.deepEqual(offered, [{ id: `goto:${dir}/Deep`, label: `Aller à ${dir}/Deep` }]);
    await app.browser.keys("Enter");
    await waitFor(app, async () => (await serverPath(app)) === `${dir}/Deep`, "the typed path did not open");
    assert.equal(await paletteOpen(app), false);

    // Back up, then browse into Deep inside the palette: the tab stays where it is.
    await walkTo(app, dir);
    await openPalette(app);
    await query(app, "deep");
    await (await el(app, '[data-command="file:Deep"]')).click();
    await waitFor(
      app,
      async () => (await rows(app)).some((row) => row.id === "file:Inner"),
      "the palette did not show the folder's entries",
    );
    assert.equal(await serverPath(app), dir);
    assert.ok((await rows(app)).some((row) => row.id === "browse:up"));

    // Enter on a folder lists it in the tab and closes the palette.
    await app.browser.keys(["i", "n", "n"]);
    await waitFor(app, async () => (await rows(app))[0]?.id === "file:Inner", "Inner was not first");
    await app.browser.keys("Enter");
    await waitFor(app, async () => (await serverPath(app)) === `${dir}/Deep/Inner`, "Enter did not list the folder");
    assert.equal(await paletteOpen(app), false);
  },
  { skip: sshdSkip },
);

suite.test(
  "Tab restricts to the selected row's category and Backspace in the empty field takes it back",
  async (app) => {
    await connectByKey(app);
    await openPalette(app);
    await query(app, "actualiser");
    await waitFor(app, async () => (await rows(app))[0]?.id === "refresh", "refresh was not offered");
    await app.browser.keys("Tab");
    const chips = () =>
      app.main.exec(() =>
        [...document.querySelectorAll('[data-testid="palette-chip"]')].map((chip) => chip.textContent.trim()),
      );
    await waitFor(app, async () => (await chips()).join() === "commandes", "Tab did not restrict to the commands");
    await query(app, "");
    await app.browser.keys("Backspace");
    await waitFor(app, async () => (await chips()).length === 0, "Backspace did not remove the scope");
    assert.equal(await paletteOpen(app), true);
  },
  { skip: sshdSkip },
);

suite.test(
  "with the regex filter on, the palette says what a pattern looks for, and where an invalid one fails",
  async (app) => {
    await connectByKey(app);
    await openPalette(app);
    await query(app, "regex");
    await waitFor(app, async () => (await rows(app))[0]?.id === "filter:regex", "the regex filter was not offered");
    await app.browser.keys("Enter");
    const chips = () =>
      app.main.exec(() =>
        [...document.querySelectorAll('[data-testid="palette-chip"]')].map((chip) => chip.textContent.trim()),
      );
    await waitFor(app, async () => (await chips()).includes("regex"), "the regex filter was not set");

    const textOf = (testId) =>
      app.main.exec((id) => document.querySelector(`[data-testid="${id}"]`)?.textContent.trim() ?? null, testId);
    await query(app, "^ab+$");
    await waitFor(app, async () => (await textOf("palette-explain-plain")) !== null, "no explanation was shown");
    assert.match(await textOf("palette-explain-samples"), /ab/);

    await query(app, "a(b");
    await waitFor(app, async () => (await textOf("palette-explain-message")) !== null, "the invalid pattern was not shown");
    assert.equal(await textOf("palette-explain-pattern"), "a(b");
    assert.equal(await textOf("palette-explain-plain"), null);
  },
  { skip: sshdSkip },
);
