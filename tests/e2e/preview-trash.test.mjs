// The preview and the remote trash in the real window against the harness's real sshd: Delete moves a file into its folder's trash
// and the toast's "Annuler" brings it back; the trash panel puts an entry back, refuses when a file of the same name
// has taken its place (the new file left intact), and deletes for good; an entry kept longer than the setting is
// purged when its folder is listed. Saves from the preview keep a script's mode and a link, and say when they had to
// write over the file in place.
import assert from "node:assert/strict";
import { chmodSync, existsSync, lstatSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { answerDialog, click, el, endClickRun, pressKeys, pressTool, serverRow, textOf, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const DAY = 86400;

async function waitFor(app, condition, message) {
  await app.browser.waitUntil(condition, { timeout: 45000, interval: 100, timeoutMsg: message });
}

const toastText = (app) => app.main.exec(() => document.querySelector("app-toast-host")?.textContent ?? "");
const trashNames = (app) =>
  app.main.exec(() =>
    [...document.querySelectorAll('[data-testid="trash-entry"] .name')].map((item) => item.textContent.trim()),
  );
const trashEntry = (name) => `[data-testid="trash-entry"][data-path$="-${name}"]`;

suite.test(
  "Delete trashes and Annuler restores; the panel restores, refuses a retaken name, deletes for good; old entries purged",
  async (app) => {
    const seconds = Math.floor(Date.now() / 1000);
    const old = `${seconds - 8 * DAY}-old.txt`;
    const recent = `${seconds - DAY}-recent.txt`;
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-trash", {
      "a.txt": "first a\n",
      "b.txt": "first b\n",
      [`.velmar-trash/${old}`]: "old\n",
      [`.velmar-trash/${recent}`]: "recent\n",
    });
    const trash = join(dir, ".velmar-trash");
    await connectByKey(app);
    await walkTo(app, dir);

    // The default of 7 days: the 8-day entry goes when its folder is listed, the 1-day one stays.
    await waitFor(app, async () => !existsSync(join(trash, old)), "the 8-day entry was not purged");
    assert.ok(existsSync(join(trash, recent)));

    // Delete, then the toast's "Annuler".
    await click(app, serverRow("a.txt"));
    await pressKeys(app, { key: "Delete" });
    await waitFor(app, async () => /« a\.txt » à la corbeille/.test(await toastText(app)), "no trash toast");
    await waitFor(app, async () => !existsSync(join(dir, "a.txt")), "a.txt stayed in place");
    await app.main.exec(() => {
      const button = [...document.querySelectorAll("app-toast-host button.action")].find(
        (candidate) => candidate.textContent.trim() === "Annuler",
      );
      button.click();
    });
    await waitFor(app, async () => existsSync(join(dir, "a.txt")), "Annuler did not bring a.txt back");
    assert.equal(readFileSync(join(dir, "a.txt"), "utf8"), "first a\n");
    await el(app, serverRow("a.txt"));

    // The panel, from the status bar: the current folder's trash, newest first.
    await click(app, serverRow("b.txt"));
    await pressKeys(app, { key: "Delete" });
    await waitFor(app, async () => !existsSync(join(dir, "b.txt")), "b.txt stayed in place");
    await click(app, '[data-testid="status-bar"] [data-testid="status-reopen"][data-panel="trash"]');
    await waitFor(app, async () => (await trashNames(app)).join() === "b.txt,recent.txt", "the trash did not list");

    // A file of the same name made meanwhile: the restore fails with the hint and the new file stays as it is.
    writeFileSync(join(dir, "b.txt"), "second b\n");
    execFileSync("chown", [`${env.VELMAR_SSH_KEY_USER}:`, join(dir, "b.txt")]);
    await click(app, `${trashEntry("b.txt")} [data-testid="trash-restore"]`);
    await waitFor(
      app,
      async () => /Un élément du même nom a peut-être repris sa place/.test(await toastText(app)),
      "no hint for the retaken name",
    );
    assert.equal(readFileSync(join(dir, "b.txt"), "utf8"), "second b\n");
    assert.ok(readdirSync(trash).some((name) => name.endsWith("-b.txt")));

    // Once the name is free again, it goes back.
    rmSync(join(dir, "b.txt"));
    await click(app, `${trashEntry("b.txt")} [data-testid="trash-restore"]`);
    await waitFor(app, async () => existsSync(join(dir, "b.txt")), "b.txt was not put back");
    assert.equal(readFileSync(join(dir, "b.txt"), "utf8"), "first b\n");
    await waitFor(app, async () => (await trashNames(app)).join() === "recent.txt", "the panel kept b.txt");

    // Deleted for good, after the question.
    await click(app, `${trashEntry("recent.txt")} [data-testid="trash-destroy"]`);
    assert.match(await answerDialog(app, true), /Supprimer « recent\.txt » définitivement/);
    await waitFor(app, async () => !existsSync(join(trash, recent)), "the entry was not deleted");
    await el(app, '[data-testid="trash-none"]');
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 120000 },
);

const EDITOR = '[data-dock-panel="preview"] [data-testid="preview-editor"]';

/** Double-clicks the server row and waits until the preview shows its text. */
async function openInPreview(app, dir, name) {
  await endClickRun(app);
  await (await el(app, serverRow(name))).doubleClick();
  await el(app, `[data-dock-panel="preview"] [data-testid="preview-tab"][data-path="${dir}/${name}"]`);
  await waitFor(
    app,
    async () => (await textOf(app, '[data-dock-panel="preview"] [data-testid="preview-path"]')) === `${dir}/${name}`,
    `${name} is not the shown document`,
  );
  await el(app, EDITOR);
}

/** Types the text at the end of the editor, through the keyboard, then saves with Ctrl+S. */
async function appendAndSave(app, text) {
  await app.main.exec((selector) => {
    const editor = document.querySelector(selector);
    editor.focus();
    editor.setSelectionRange(editor.value.length, editor.value.length);
  }, EDITOR);
  await app.browser.keys([...text]);
  await pressKeys(app, { key: "s", ctrlKey: true });
}

suite.test(
  "a double-clicked file opens in the preview, is edited and saved with Ctrl+S; Latin-1 bytes come back whole; compared by a pick; a large log is read-only",
  async (app) => {
    const latin1 = Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]); // "café" in Latin-1, a line feed
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-preview", {
      "notes.txt": "one\n",
      "latin.txt": latin1,
      "big.log": "x".repeat(600 * 1024),
    });
    await connectByKey(app);
    await walkTo(app, dir);

    await openInPreview(app, dir, "notes.txt");
    assert.equal(await app.main.exec((selector) => document.querySelector(selector).value, EDITOR), "one\n");
    await appendAndSave(app, "two");
    await waitFor(app, async () => readFileSync(join(dir, "notes.txt"), "utf8") === "one\ntwo", "the save did not reach the disk");
    await waitFor(app, async () => /Enregistré sur le serveur/.test(await toastText(app)), "no save toast");

    // The byte that is not UTF-8 stays the same single byte after an edit elsewhere.
    await openInPreview(app, dir, "latin.txt");
    await appendAndSave(app, "ok");
    await waitFor(
      app,
      async () => readFileSync(join(dir, "latin.txt")).equals(Buffer.concat([latin1, Buffer.from("ok")])),
      `latin.txt is not byte for byte: ${readFileSync(join(dir, "latin.txt")).toString("hex")}`,
    );

    // Compared with a file picked in the server pane; Escape cancels a pick.
    await pressTool(app, '[data-dock-panel="preview"] [data-testid="preview-compare"]');
    await el(app, '[data-dock-panel="preview"] [data-testid="preview-pick-bar"]');
    await pressKeys(app, { key: "Escape" });
    await waitFor(
      app,
      async () => !(await app.main.exec(() => document.querySelector('[data-testid="preview-pick-bar"]') !== null)),
      "Escape left the pick open",
    );
    await pressTool(app, '[data-dock-panel="preview"] [data-testid="preview-compare"]');
    await el(app, '[data-session-pane][data-picking="true"]');
    await endClickRun(app);
    await click(app, serverRow("notes.txt"));
    await el(app, '[data-dock-panel="preview"] [data-testid="preview-diff"]');
    assert.match(await textOf(app, '[data-dock-panel="preview"] [data-testid="preview-compare-counts"]'), /\+2\s*−2/);
    await click(app, '[data-dock-panel="preview"] [data-testid="preview-compare-leave"]');
    await el(app, EDITOR);

    // Over the read limit: cut, read-only, nothing to save.
    await openInPreview(app, dir, "big.log");
    assert.match(await textOf(app, '[data-dock-panel="preview"] [data-testid="preview-truncated"]'), /aperçu tronqué/);
    assert.equal(await app.main.exec((selector) => document.querySelector(selector).readOnly, EDITOR), true);
    assert.equal(
      await app.main.exec(() => document.querySelector('[data-dock-panel="preview"] [data-testid="preview-save"]').disabled),
      true,
    );
    assert.equal(readFileSync(join(dir, "big.log"), "utf8").length, 600 * 1024);
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 120000 },
);

suite.test(
  "a save replaces the file whole: a 755 script stays 755, a link stays a link, a folder that takes no new file is written in place with a notice",
  async (app) => {
    const user = env.VELMAR_SSH_KEY_USER;
    const dir = remoteFolder(user, "e2e-safe-save", {
      "run.sh": "#!/bin/sh\n",
      "releases/app.conf": "a=1\n",
      "locked/notes.txt": "one\n",
    });
    chmodSync(join(dir, "run.sh"), 0o755);
    symlinkSync("releases/app.conf", join(dir, "current"));
    execFileSync("chown", ["-h", `${user}:`, join(dir, "current")]);
    chmodSync(join(dir, "locked"), 0o555);
    const leftovers = (folder) => readdirSync(folder).filter((name) => name.endsWith(".velmarsave"));
    await connectByKey(app);
    await walkTo(app, dir);

    await openInPreview(app, dir, "run.sh");
    await appendAndSave(app, "exit 0");
    await waitFor(app, async () => readFileSync(join(dir, "run.sh"), "utf8") === "#!/bin/sh\nexit 0", "run.sh was not saved");
    assert.equal(statSync(join(dir, "run.sh")).mode & 0o7777, 0o755);

    await openInPreview(app, dir, "current");
    await appendAndSave(app, "b=2");
    await waitFor(
      app,
      async () => readFileSync(join(dir, "releases", "app.conf"), "utf8") === "a=1\nb=2",
      "the link's target was not saved",
    );
    assert.ok(lstatSync(join(dir, "current")).isSymbolicLink());
    assert.deepEqual([...leftovers(dir), ...leftovers(join(dir, "releases"))], []);

    await walkTo(app, join(dir, "locked"));
    await openInPreview(app, join(dir, "locked"), "notes.txt");
    await appendAndSave(app, "two");
    await waitFor(
      app,
      async () => readFileSync(join(dir, "locked", "notes.txt"), "utf8") === "one\ntwo",
      "notes.txt was not saved",
    );
    await waitFor(
      app,
      async () => /« notes\.txt » a été écrit directement par-dessus l’ancien/.test(await toastText(app)),
      "no in-place notice",
    );
    chmodSync(join(dir, "locked"), 0o755);
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 120000 },
);
