// The remote search in the real window against the harness's real sshd: mod+shift+f opens it on the displayed
// folder with the typing in its field; a names search finds only the literal "a.b"; a content search streams hits
// grouped by file, and one opened by the keyboard shows in the preview with the query selected on its line; a
// folder's "Rechercher en profondeur…" scopes the search there and "Arrêter" ends it with the hits so far; a folder
// hit is listed in the explorer.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { chooseMenuItem, click, el, pressKeys, serverPath, serverRow, textOf, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

const PANE = "app-search-pane";
const FIELD = `${PANE} [data-testid="search-query"]`;
const FOOTER = `${PANE} [data-testid="search-footer"]`;
const EDITOR = '[data-dock-panel="preview"] [data-testid="preview-editor"]';

async function waitFor(app, condition, message) {
  await app.browser.waitUntil(condition, { timeout: 45000, interval: 100, timeoutMsg: message });
}

/** The query set and announced as typed input, then Enter in the field, as the user starts a search. */
async function searchFor(app, text) {
  await app.main.exec(
    (field, value) => {
      const input = document.querySelector(field);
      input.focus();
      input.value = value;
      input.dispatchEvent(new Event("input", { bubbles: true }));
    },
    FIELD,
    text,
  );
  await pressKeys(app, { key: "Enter" });
}

async function footerIs(app, text) {
  await waitFor(app, async () => (await textOf(app, FOOTER)) === text, `the footer never read "${text}"`);
}

/** The hits shown: name rows in names mode, [path, line] rows in content mode, in their order. */
const nameHits = (app) =>
  app.main.exec((pane) =>
    [...document.querySelectorAll(`${pane} [data-testid="search-hit"]`)].map((hit) => hit.getAttribute("data-path")),
  PANE);
const lineHits = (app) =>
  app.main.exec((pane) =>
    [...document.querySelectorAll(`${pane} [data-testid="search-line"]`)].map((hit) => [
      hit.getAttribute("data-path"),
      Number(hit.getAttribute("data-line")),
    ]),
  PANE);

suite.test(
  "mod+shift+f opens the search on the displayed folder; names and content hits stream and open in the preview at their line, a folder's deep search stops with the hits so far, a folder hit lists in the explorer",
  async (app) => {
    // Every line of the long file matches "haystack": far more bytes than a first batch, so the stop lands mid-run.
    const long = `haystack ${"x".repeat(20000)}\n`.repeat(1500);
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-search", {
      "notes/a.b.txt": "plain\n",
      "notes/axb.txt": "plain\n",
      "app/config.ts": "first\nsecond\nthe needle is here\nlast needle\n",
      "app/readme.md": "a needle\n",
      "archives/old.txt": "nothing\n",
      "long/long.txt": long,
    });
    await connectByKey(app);
    await walkTo(app, dir);

    // The shortcut opens the panel with the typing in its field, from the displayed folder.
    await pressKeys(app, { key: "f", ctrlKey: true, shiftKey: true });
    await el(app, FIELD);
    await waitFor(
      app,
      async () => app.main.exec((field) => document.activeElement === document.querySelector(field), FIELD),
      "the search field did not take the focus",
    );
    assert.equal(await textOf(app, `${PANE} [data-testid="search-scope"]`), "dossier affiché");

    // A plain query is a literal: "a.b" does not find "axb".
    await searchFor(app, "a.b");
    await footerIs(app, "1 résultat(s)");
    assert.deepEqual(await nameHits(app), [`${dir}/notes/a.b.txt`]);

    // Content: the hits grouped by file, each file's lines in order.
    await click(app, `${PANE} [data-testid="search-mode-content"]`);
    await searchFor(app, "needle");
    await footerIs(app, "3 résultat(s)");
    const lines = await lineHits(app);
    assert.deepEqual(
      lines.filter(([path]) => path === `${dir}/app/config.ts`),
      [
        [`${dir}/app/config.ts`, 3],
        [`${dir}/app/config.ts`, 4],
      ],
    );
    assert.deepEqual(
      lines.filter(([path]) => path === `${dir}/app/readme.md`),
      [[`${dir}/app/readme.md`, 1]],
    );
    const groups = await app.main.exec(
      (pane) =>
        [...document.querySelectorAll(`${pane} [data-testid="search-group"]`)].map((head) => head.getAttribute("data-path")),
      PANE,
    );
    assert.deepEqual([...groups].sort(), [`${dir}/app/config.ts`, `${dir}/app/readme.md`]);

    // By the keyboard: from the file's head down two lines, Enter opens it in the preview at line 4.
    await app.main.exec(
      (pane, path) => document.querySelector(`${pane} [data-testid="search-group"][data-path="${path}"]`).focus(),
      PANE,
      `${dir}/app/config.ts`,
    );
    await pressKeys(app, { key: "ArrowDown" });
    await pressKeys(app, { key: "ArrowDown" });
    await pressKeys(app, { key: "Enter" });
    await waitFor(
      app,
      async () =>
        app.main.exec((editor) => {
          const field = document.querySelector(editor);
          if (!field || document.activeElement !== field) return false;
          const before = field.value.slice(0, field.selectionStart);
          return (
            field.value.slice(field.selectionStart, field.selectionEnd) === "needle" &&
            before.split("\n").length === 4
          );
        }, EDITOR),
      "the preview did not select the needle of line 4",
    );
    assert.equal(
      await textOf(app, '[data-dock-panel="preview"] [data-testid="preview-path"]'),
      `${dir}/app/config.ts`,
    );

    // A folder's deep search scopes the panel there; "Arrêter" at the first hits ends it with what came so far.
    await (await el(app, serverRow("long"))).click({ button: "right" });
    await chooseMenuItem(app, "Rechercher en profondeur…");
    await waitFor(
      app,
      async () => (await textOf(app, `${PANE} [data-testid="search-scope"]`)) === `${dir}/long`,
      "the deep search did not scope the panel to the folder",
    );
    await app.main.exec((pane) => {
      // Clicked on the first hits' frame, from the page, so that no round trip of the driver lets the search end.
      const list = document.querySelector(`${pane} [data-testid="search-hits"]`);
      new MutationObserver((_changes, observer) => {
        const stop = document.querySelector(`${pane} [data-testid="search-stop"]`);
        if (list.querySelector('[data-testid="search-line"]') && stop) {
          observer.disconnect();
          stop.click();
        }
      }).observe(list, { childList: true, subtree: true });
    }, PANE);
    await searchFor(app, "haystack");
    await waitFor(app, async () => /^Arrêtée : \d+ résultat\(s\)$/.test(await textOf(app, FOOTER)), "the search was not stopped");
    const shown = (await lineHits(app)).length;
    assert.equal(await textOf(app, FOOTER), `Arrêtée : ${shown} résultat(s)`);
    assert.ok(shown > 0 && shown < 1000, `${shown} hits shown`);

    // Names: a folder hit (the server's names search does not say it is one) lists in the explorer.
    await click(app, `${PANE} [data-testid="search-mode-names"]`);
    await click(app, `${PANE} [data-testid="search-scope"]`);
    assert.equal(await textOf(app, `${PANE} [data-testid="search-scope"]`), "dossier affiché");
    await searchFor(app, "archives");
    await footerIs(app, "2 résultat(s)");
    assert.deepEqual(await nameHits(app), [`${dir}/archives`, `${dir}/archives/old.txt`]);
    await click(app, `${PANE} [data-testid="search-hit"][data-path="${dir}/archives"]`);
    await waitFor(app, async () => (await serverPath(app)) === `${dir}/archives`, "the folder hit was not listed");
    await el(app, serverRow("old.txt"));
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 150000 },
);
