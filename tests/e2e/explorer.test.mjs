// The explorer in the real window against the harness's real sshd, its keys pressed through WebDriver's key actions:
// browsing, filtering, selecting, renaming, creating, deleting with its confirmations (the local pane's keys still
// answering after each server deletion) and changing permissions on the server; the local pane on the test's
// temporary home; a panel moved to another dock group keeping its state; a shortcut found in the shortcut sheet; a
// closed panel reopened from the status bar.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { answerDialog, chooseMenuItem, click, el, pressKeys, textOf, serverRow, type, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const skip = sshdSkip;

/** A fresh folder in the key user's home with a few entries. */
function remoteFixture() {
  const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-explorer", {
    "alpha.txt": "alpha\n",
    "beta.log": "beta\n",
    "docs/inner.txt": "inner\n",
    ".hidden": "",
  });
  execFileSync("chmod", ["-R", "u+rwX,go+rX", dir]);
  execFileSync("chmod", ["644", join(dir, "beta.log")]);
  return dir;
}

const row = serverRow;
const localRow = (name) => `[data-testid="file-pane"] [data-entry="${name}"]`;

async function rowNames(app, scope = "[data-session-pane]") {
  return app.main.exec(
    (found) => [...document.querySelectorAll(`${found} [data-entry]`)].map((item) => item.getAttribute("data-entry")),
    scope,
  );
}

async function waitFor(app, condition, message) {
  await app.browser.waitUntil(condition, { timeout: 45000, interval: 100, timeoutMsg: message });
}

/** Answers the open name prompt with the text, as if typed, then Enter. */
async function answerPrompt(app, text) {
  await type(app, "dialog-name", text);
  await app.browser.keys("Enter");
}

suite.test(
  "browse, filter, select, rename, create, delete with its confirmations and chmod on a real server; local keys after",
  async (app) => {
    const dir = remoteFixture();
    writeFileSync(join(app.dirs.home, "local.txt"), "");
    await connectByKey(app);
    await walkTo(app, dir);
    assert.deepEqual(await rowNames(app), ["docs", "alpha.txt", "beta.log"]);

    // Filter: the count, then Escape empties the text and a second Escape closes the field.
    await click(app, '[data-session-pane] [data-testid="server-filter-toggle"]');
    await app.main.exec(() => {
      const field = document.querySelector('[data-session-pane] [data-testid="server-filter-field"]');
      field.value = "alp";
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await waitFor(app, async () => (await rowNames(app)).join() === "alpha.txt", "the filter did not apply");
    assert.equal(await textOf(app, '[data-session-pane] [data-testid="server-filter-count"]'), "1 sur 3");
    const field = await el(app, '[data-session-pane] [data-testid="server-filter-field"]');
    await field.click();
    await app.browser.keys("Escape");
    await waitFor(app, async () => (await rowNames(app)).length === 3, "Escape did not empty the filter");
    await app.browser.keys("Escape");
    await waitFor(
      app,
      async () => !(await (await app.browser.$('[data-testid="server-filter-field"]')).isExisting()),
      "a second Escape did not close the filter",
    );

    // Select two with ctrl, the bar counts them.
    await click(app, row("alpha.txt"));
    await app.main.exec((selector) => {
      document.querySelector(selector).dispatchEvent(new MouseEvent("click", { bubbles: true, ctrlKey: true }));
    }, row("beta.log"));
    assert.match(await textOf(app, '[data-session-pane] [data-testid="selection-bar"]'), /2 sélectionnés/);
    // Every control of the bar is whole at the window's size: a label shown in full, or the icon alone.
    const cutOff = await app.main.exec(() =>
      [...document.querySelectorAll('[data-testid="selection-bar"] button, [data-testid="selection-bar"] .label')]
        .filter((node) => node.getClientRects().length > 0 && node.scrollWidth > node.clientWidth + 1)
        .map((node) => node.textContent.trim()),
    );
    assert.deepEqual(cutOff, []);

    // Rename with F2.
    await click(app, row("alpha.txt"));
    await pressKeys(app, { key: "F2" });
    await answerPrompt(app, "gamma.txt");
    await el(app, row("gamma.txt"));
    assert.ok(existsSync(join(dir, "gamma.txt")) && !existsSync(join(dir, "alpha.txt")));

    // A new folder with its shortcut.
    await pressKeys(app, { key: "N", ctrlKey: true, shiftKey: true });
    await answerPrompt(app, "made-here");
    await el(app, row("made-here"));
    assert.ok(statSync(join(dir, "made-here")).isDirectory());

    // A folder asks for its name: a wrong one deletes nothing, the right one deletes it and its content.
    await click(app, row("docs"));
    await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
    await answerPrompt(app, "doc");
    await waitFor(app, async () => !(await app.browser.$('app-dialog-host [role="dialog"]').isExisting()), "no answer");
    assert.ok(existsSync(join(dir, "docs", "inner.txt")), "a wrong name must delete nothing");
    await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
    await answerPrompt(app, "docs");
    await waitFor(app, async () => !(await rowNames(app)).includes("docs"), "the folder stayed listed");
    assert.ok(!existsSync(join(dir, "docs")));

    // A file: Delete moves it into the folder's trash on the server, without a question, and says so.
    await click(app, row("gamma.txt"));
    await pressKeys(app, { key: "Delete" });
    const toastText = () => app.main.exec(() => document.querySelector("app-toast-host")?.textContent ?? "");
    await waitFor(
      app,
      async () => /« gamma\.txt » à la corbeille/.test(await toastText()),
      "no toast for the file put in the trash",
    );
    await waitFor(app, async () => !(await rowNames(app)).includes("gamma.txt"), "the file stayed listed");
    assert.ok(!existsSync(join(dir, "gamma.txt")));
    assert.ok(readdirSync(join(dir, ".velmar-trash")).some((name) => name.endsWith("-gamma.txt")));
    await click(app, localRow("local.txt"));
    await pressKeys(app, { key: "F2" });
    await answerPrompt(app, "local-one.txt");
    await el(app, localRow("local-one.txt"));

    // The local pane keeps its keys after a server deletion, a move to the trash or one confirmed: F2 renames there,
    // Delete asks about the local file.
    await click(app, row("made-here"));
    await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
    await el(app, 'app-dialog-host [role="dialog"] input');
    await app.browser.keys("made-here");
    await app.browser.keys("Enter");
    await waitFor(app, async () => !(await rowNames(app)).includes("made-here"), "the folder stayed listed");
    await click(app, localRow("local-one.txt"));
    await pressKeys(app, { key: "F2" });
    assert.match(await textOf(app, 'app-dialog-host [role="dialog"]'), /Renommer « local-one\.txt »/);
    await answerPrompt(app, "local-two.txt");
    await el(app, localRow("local-two.txt"));
    assert.ok(existsSync(join(app.dirs.home, "local-two.txt")));
    await click(app, localRow("local-two.txt"));
    await pressKeys(app, { key: "Delete" });
    assert.match(await answerDialog(app, true), /« local-two\.txt »/);
    await waitFor(app, async () => !existsSync(join(app.dirs.home, "local-two.txt")), "the local file stayed");

    // The keyboard's focus gives the hand as a press does: F2 with the focus back on a local row renames that row,
    // not the server's selection.
    writeFileSync(join(app.dirs.home, "local-three.txt"), "");
    await pressKeys(app, { key: "r", ctrlKey: true });
    await click(app, localRow("local-three.txt"));
    await click(app, row("beta.log"));
    await app.main.exec((selector) => document.querySelector(selector).focus(), localRow("local-three.txt"));
    await pressKeys(app, { key: "F2" });
    assert.match(await textOf(app, 'app-dialog-host [role="dialog"]'), /Renommer « local-three\.txt »/);
    await pressKeys(app, { key: "Escape" });

    // Permissions through the dialog: the 600 preset, applied on the server.
    await (await el(app, row("beta.log"))).click({ button: "right" });
    await chooseMenuItem(app, "Permissions…");
    await el(app, '[data-testid="permissions-dialog"]');
    assert.equal(await textOf(app, '[data-testid="permissions-octal"]'), "644");
    await click(app, '[data-testid="permissions-preset-600"]');
    assert.equal(await textOf(app, '[data-testid="permissions-octal"]'), "600");
    await click(app, '[data-testid="permissions-apply"] button');
    await waitFor(
      app,
      async () => !(await (await app.browser.$('[data-testid="permissions-dialog"]')).isExisting()),
      "the permissions dialog stayed open",
    );
    assert.equal(statSync(join(dir, "beta.log")).mode & 0o777, 0o600);
    rmSync(dir, { recursive: true, force: true });
  },
  { skip, budgetMs: 120000 },
);

suite.test(
  "the local pane on the home folder, a panel moved to another dock group keeps its state, a shortcut from the sheet, a panel reopened",
  async (app) => {
    const home = app.dirs.home;
    for (let index = 0; index < 300; index++)
      writeFileSync(join(home, `file-${String(index).padStart(3, "0")}.txt`), "");
    mkdirSync(join(home, "folder-l"));
    writeFileSync(join(home, ".hidden-local"), "");
    await connectByKey(app);

    // The local pane lists the home folder; a new local folder from its shortcut lands on disk.
    await el(app, localRow("folder-l"));
    await click(app, localRow("file-000.txt"));
    await pressKeys(app, { key: "N", ctrlKey: true, shiftKey: true });
    assert.match(await textOf(app, 'app-dialog-host [role="dialog"]'), /Nouveau dossier local/);
    await answerPrompt(app, "local-made");
    await el(app, localRow("local-made"));
    assert.ok(statSync(join(home, "local-made")).isDirectory());

    // Scroll the list, select a row in view, then drag the Local tab onto the bottom group's tab strip.
    await app.main.exec(async () => {
      const list = document.querySelector('[data-testid="file-pane-list"]');
      list.scrollTop = 1500;
      list.dispatchEvent(new Event("scroll"));
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    });
    const before = await app.main.exec(() => {
      const list = document.querySelector('[data-testid="file-pane-list"]');
      const top = list.getBoundingClientRect().top;
      const inView = [...list.querySelectorAll("[data-entry]")].find((item) => item.getBoundingClientRect().top >= top);
      inView.dispatchEvent(new MouseEvent("click", { bubbles: true }));
      document.querySelector('[data-dock-panel="local"]').__marker = "same element";
      return { scroll: list.scrollTop, name: inView.getAttribute("data-entry") };
    });
    assert.ok(before.scroll > 1000, `the list scrolled to ${before.scroll}`);
    await app.main.exec(async () => {
      const tab = document.querySelector('[data-dock-tab="local"]');
      const strip = document.querySelector('[data-dock-tab="journal"]').closest("[data-dock-tabs]");
      const from = tab.getBoundingClientRect();
      const to = strip.getBoundingClientRect();
      const at = (x, y) => ({ bubbles: true, button: 0, pointerId: 1, isPrimary: true, clientX: x, clientY: y });
      const x0 = from.left + from.width / 2;
      const y0 = from.top + from.height / 2;
      const x1 = to.left + to.width - 20;
      const y1 = to.top + to.height / 2;
      tab.dispatchEvent(new PointerEvent("pointerdown", at(x0, y0)));
      for (let step = 1; step <= 10; step++) {
        document.dispatchEvent(
          new PointerEvent("pointermove", at(x0 + ((x1 - x0) * step) / 10, y0 + ((y1 - y0) * step) / 10)),
        );
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      document.dispatchEvent(new PointerEvent("pointerup", at(x1, y1)));
    });
    await waitFor(
      app,
      async () =>
        app.main.exec(() => {
          const panel = document.querySelector('[data-dock-panel="local"]');
          return panel.closest("[data-dock-group]")?.querySelector('[data-dock-tab="journal"]') !== null;
        }),
      "the Local panel did not join the bottom group",
    );
    const after = await app.main.exec(() => {
      const panel = document.querySelector('[data-dock-panel="local"]');
      const list = panel.querySelector('[data-testid="file-pane-list"]');
      return {
        marker: panel.__marker,
        scroll: list.scrollTop,
        selected: [...panel.querySelectorAll('[aria-selected="true"]')].map((item) => item.getAttribute("data-entry")),
      };
    });
    assert.equal(after.marker, "same element", "the panel was built again instead of moved");
    assert.equal(after.scroll, before.scroll);
    assert.deepEqual(after.selected, [before.name]);

    // The sheet lists the hidden-files shortcut; closed with Escape, the shortcut itself shows the hidden file.
    await pressKeys(app, { key: "/", ctrlKey: true });
    assert.match(await textOf(app, "app-shortcuts-sheet"), /Afficher les fichiers cachés/);
    await pressKeys(app, { key: "Escape" });
    await waitFor(
      app,
      async () => !(await (await app.browser.$('app-shortcuts-sheet [role="dialog"]')).isExisting()),
      "Escape did not close the sheet",
    );
    await app.main.exec(() => {
      const list = document.querySelector('[data-testid="file-pane-list"]');
      list.scrollTop = 0;
      list.dispatchEvent(new Event("scroll"));
    });
    await el(app, localRow("folder-l"));
    assert.ok(!(await rowNames(app, '[data-testid="file-pane"]')).includes(".hidden-local"));
    await pressKeys(app, { key: "H", ctrlKey: true, shiftKey: true });
    await el(app, localRow(".hidden-local"));

    // A closed panel gets its button in the status bar, which opens it again.
    const reopen = '[data-testid="status-bar"] [data-testid="status-reopen"][data-panel="journal"]';
    assert.ok(!(await (await app.browser.$(reopen)).isExisting()), "an open panel was offered again");
    await click(app, '[data-dock-tab="journal"]');
    await click(app, '[data-dock-group]:has([data-dock-tab="journal"]) .strip .close-button');
    const button = await el(app, reopen);
    assert.equal(await button.getAttribute("title"), "Rouvrir : Journal");
    assert.equal(await button.getAttribute("aria-label"), "Rouvrir le panneau Journal");
    await button.click();
    await el(app, '[data-dock-tab="journal"]');
    await waitFor(app, async () => !(await (await app.browser.$(reopen)).isExisting()), "the reopened panel stayed offered");
  },
  { skip, budgetMs: 120000 },
);
