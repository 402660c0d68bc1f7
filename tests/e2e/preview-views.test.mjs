// What the preview shows in the real window, against the harness's real sshd and FTP server: a double-clicked
// TypeScript file coloured by its grammar; the find bar (Ctrl+F in the panel) marking every match with the count;
// server Markdown whose image handler and script link stay inert while a web link goes to the system; a text
// compared with a file picked in an FTP tab; an FTP file opened, edited and saved with Ctrl+S, the server's copy
// agreeing; the header's permission bits those the server lists, its download landing the file byte for byte in the
// local folder, and its path pasted back from the clipboard.
import assert from "node:assert/strict";
import { chmodSync, existsSync, readFileSync, rmSync, utimesSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, connectFtp, ftpFolder, ftpSkip, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { click, el, endClickRun, pressKeys, pressTool, serverPath, serverRow, textOf, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

const PANEL = '[data-dock-panel="preview"]';
const EDITOR = `${PANEL} [data-testid="preview-editor"]`;

async function waitFor(app, condition, message) {
  await app.browser.waitUntil(condition, { timeout: 45000, interval: 100, timeoutMsg: message });
}

const toastText = (app) => app.main.exec(() => document.querySelector("app-toast-host")?.textContent ?? "");

/** Double-clicks the server row and waits until the preview shows that file. */
async function openInPreview(app, dir, name) {
  await endClickRun(app);
  await (await el(app, serverRow(name))).doubleClick();
  await el(app, `${PANEL} [data-testid="preview-tab"][data-path="${dir}/${name}"]`);
  await waitFor(
    app,
    async () => (await textOf(app, `${PANEL} [data-testid="preview-path"]`)) === `${dir}/${name}`,
    `${name} is not the shown document`,
  );
}

const editorValue = (app) => app.main.exec((selector) => document.querySelector(selector)?.value ?? null, EDITOR);

suite.test(
  "a TypeScript file opens coloured; Ctrl+F marks every match with the count; Markdown's handler and script link stay inert",
  async (app) => {
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-preview-views", {
      "main.ts": "export const total: number = 1;\nconst other = total + total;\nfunction twice() { return total; }\n",
      "readme.md": [
        "# Notes",
        "",
        '<img src="x" onerror="window.__e2eRan = \'img\'">',
        "",
        "[script](javascript:window.__e2eRan='link') and [site](https://example.org/notes)",
        "",
      ].join("\n"),
    });
    await connectByKey(app);
    await walkTo(app, dir);

    // Coloured: the layer under the editor holds the grammar's token spans for the file's language.
    await openInPreview(app, dir, "main.ts");
    await el(app, EDITOR);
    await waitFor(
      app,
      async () =>
        app.main.exec(
          (panel) =>
            document.querySelector(`${panel} [data-testid="preview-colour"][data-language="typescript"] span.token.keyword`) !==
            null,
          PANEL,
        ),
      "no TypeScript token in the colour layer",
    );
    assert.equal(
      await app.main.exec((selector) => document.querySelector(selector).classList.contains("coloured"), EDITOR),
      true,
    );

    // Ctrl+F in the editor opens the bar; every match is marked, the count tells the current one and the total.
    await app.main.exec((selector) => document.querySelector(selector).focus(), EDITOR);
    await pressKeys(app, { key: "f", ctrlKey: true });
    await el(app, `${PANEL} [data-testid="preview-find-field"]`);
    await waitFor(
      app,
      async () => app.main.exec(() => document.activeElement?.getAttribute("data-testid") === "preview-find-field"),
      "the find field did not take the focus",
    );
    await app.browser.keys([..."total"]);
    const marks = () =>
      app.main.exec((panel) => {
        const layer = document.querySelector(`${panel} [data-testid="preview-find-layer"]`);
        return JSON.stringify({
          all: [...(layer?.querySelectorAll("mark.occ") ?? [])].map((mark) => mark.textContent),
          now: layer?.querySelectorAll("mark.occ--now").length ?? 0,
        });
      }, PANEL);
    // "to" also matches four times: on a slow machine the query can settle on it before the last keys arrive.
    const everyTotal = JSON.stringify({ all: ["total", "total", "total", "total"], now: 1 });
    await waitFor(
      app,
      async () =>
        (await marks()) === everyTotal && (await textOf(app, `${PANEL} [data-testid="preview-find-count"]`)) === "1 sur 4",
      "the count did not read 1 sur 4 with every total marked",
    );
    await app.browser.keys("Enter");
    await waitFor(
      app,
      async () => (await textOf(app, `${PANEL} [data-testid="preview-find-count"]`)) === "2 sur 4",
      "Enter did not move to the next match",
    );
    await app.browser.keys("Escape");
    await waitFor(
      app,
      async () => !(await app.main.exec((panel) => document.querySelector(`${panel} [data-testid="preview-find"]`) !== null, PANEL)),
      "Escape left the find bar open",
    );

    // Markdown: rendered, sanitised; the image's handler never runs, the script link does nothing, the web link
    // goes to the system's program.
    await openInPreview(app, dir, "readme.md");
    await el(app, `${PANEL} [data-testid="preview-markdown"] h1`);
    const rendered = await app.main.exec((panel) => {
      const box = document.querySelector(`${panel} [data-testid="preview-markdown"]`);
      return {
        handlers: [...box.querySelectorAll("*")].flatMap((node) => node.getAttributeNames().filter((name) => /^on/i.test(name))),
        hrefs: [...box.querySelectorAll("a")].map((link) => link.getAttribute("href")),
        images: box.querySelectorAll("img").length,
      };
    }, PANEL);
    assert.deepEqual(rendered.handlers, []);
    assert.ok(!rendered.hrefs.some((href) => /^\s*javascript:/i.test(href ?? "")), JSON.stringify(rendered.hrefs));
    // The image has tried its source (and failed): a handler kept would have run by now.
    await waitFor(
      app,
      async () =>
        app.main.exec((panel) => {
          const image = document.querySelector(`${panel} [data-testid="preview-markdown"] img`);
          return image === null || image.complete;
        }, PANEL),
      "the image never settled",
    );
    const linkNamed = (text) =>
      app.main.exec(
        (panel, label) => {
          const link = [...document.querySelectorAll(`${panel} [data-testid="preview-markdown"] a`)].find(
            (candidate) => candidate.textContent === label,
          );
          link?.click();
          return link !== undefined;
        },
        PANEL,
        text,
      );
    const urlBefore = await app.main.exec(() => location.href);
    assert.equal(await linkNamed("script"), true);
    assert.equal(await linkNamed("site"), true);
    await app.waitForOpenedUrl("https://example.org/notes");
    // Clicks are handled in order: had the script link been handed on, it would be there before the web one.
    assert.deepEqual(app.openedUrls(), ["https://example.org/notes"]);
    assert.equal(await app.main.exec(() => window.__e2eRan ?? null), null);
    assert.equal(await app.main.exec(() => location.href), urlBefore);
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 120000 },
);

suite.test(
  "a text is compared with a file picked in an FTP tab; an FTP file opens, is edited and saved with Ctrl+S, the server agreeing",
  async (app) => {
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-preview-ftp", { "app.conf": "port = 80\nhost = a\n" });
    const ftpDir = ftpFolder("e2e-preview-ftp", { "app.conf": "port = 81\nhost = a\n", "notes.txt": "one\r\ntwo\r\n" });
    await connectByKey(app);
    await walkTo(app, dir);
    await openInPreview(app, dir, "app.conf");
    await el(app, EDITOR);

    // A second tab on the FTP server; the preview still shows the SFTP tab's document.
    await pressKeys(app, { key: "t", ctrlKey: true });
    await connectFtp(app);
    await waitFor(app, async () => (await serverPath(app)) === "/", "the FTP tab did not land in /");
    await walkTo(app, "/e2e-preview-ftp");

    await pressTool(app, `${PANEL} [data-testid="preview-compare"]`);
    await el(app, '[data-session-pane][data-picking="true"]');
    await endClickRun(app);
    await click(app, serverRow("app.conf"));
    await el(app, `${PANEL} [data-testid="preview-diff"]`);
    assert.match(await textOf(app, `${PANEL} [data-testid="preview-compare-counts"]`), /\+1\s*−1/);
    const right = await app.main.exec(
      (panel) =>
        [...document.querySelectorAll(`${panel} [data-testid="preview-diff"] .cell.added[data-side="right"]`)].map((cell) =>
          cell.textContent.trim(),
        ),
      PANEL,
    );
    assert.deepEqual(right, ["1port = 81"]);
    await click(app, `${PANEL} [data-testid="preview-compare-leave"]`);

    // The FTP file itself: read through the FTP commands, edited, saved with its CR LF endings.
    await openInPreview(app, "/e2e-preview-ftp", "notes.txt");
    await waitFor(app, async () => (await editorValue(app)) === "one\ntwo\n", "the FTP text did not show");
    await app.main.exec((selector) => {
      const editor = document.querySelector(selector);
      editor.focus();
      editor.setSelectionRange(editor.value.length, editor.value.length);
    }, EDITOR);
    // No doubled letter: the driver's key actions lose the second of two alike in the web view.
    await app.browser.keys([..."four"]);
    await pressKeys(app, { key: "s", ctrlKey: true });
    await waitFor(
      app,
      async () => readFileSync(join(ftpDir, "notes.txt"), "utf8") === "one\r\ntwo\r\nfour",
      "the save did not reach the FTP server's disk",
    );
    await waitFor(app, async () => /Enregistré sur le serveur/.test(await toastText(app)), "no save toast");
    assert.equal(
      await app.main.exec((panel) => document.querySelector(`${panel} [data-testid="preview-save"]`).disabled, PANEL),
      true,
    );
    rmSync(dir, { recursive: true, force: true });
    rmSync(ftpDir, { recursive: true, force: true });
  },
  { skip: sshdSkip || ftpSkip, budgetMs: 150000 },
);

suite.test(
  "the header shows the file's bits; its download lands the file byte for byte in the local folder; its copied path pastes back",
  async (app) => {
    // Bytes the text view changes (CR LF, a Latin-1 byte) must arrive as they are on the server.
    const bytes = Buffer.concat([Buffer.from("caf"), Buffer.from([0xe9]), Buffer.from(" noir\r\nligne 2\r\n")]);
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-preview-handoff", { "notes.txt": bytes });
    // Changed three hours and ten minutes ago: the header says so for the next fifty minutes.
    const then = Date.now() / 1000 - (3 * 3600 + 600);
    utimesSync(join(dir, "notes.txt"), then, then);
    // The bits the server lists for the file are the ones its header shows.
    chmodSync(join(dir, "notes.txt"), 0o640);
    await connectByKey(app);
    await walkTo(app, dir);
    await openInPreview(app, dir, "notes.txt");
    await el(app, EDITOR);
    assert.equal(await textOf(app, `${PANEL} [data-testid="preview-age"]`), "il y a 3 h");
    assert.equal(await textOf(app, `${PANEL} [data-testid="preview-mode"]`), "640");
    assert.equal(
      await app.main.exec((panel) => document.querySelector(`${panel} [data-testid="preview-mode"]`).title, PANEL),
      "Permissions : rw-r-----",
    );

    const local = join(app.dirs.home, "notes.txt");
    await pressTool(app, `${PANEL} [data-testid="preview-download"]`);
    // The transfer writes a partial file and renames it once whole: the name appears complete.
    await waitFor(app, async () => existsSync(local), "the download did not reach the local folder");
    assert.deepEqual(readFileSync(local), bytes);
    await el(app, '[data-testid="file-pane"] [data-entry="notes.txt"]');

    await pressTool(app, `${PANEL} [data-testid="preview-copy-path"]`);
    await waitFor(app, async () => /Chemin copié/.test(await toastText(app)), "no copy toast");
    // Pasted for real (Ctrl+V into the find field): what the system clipboard holds is what the field gets.
    await pressTool(app, `${PANEL} [data-testid="preview-find-button"]`);
    await waitFor(
      app,
      async () => app.main.exec(() => document.activeElement?.getAttribute("data-testid") === "preview-find-field"),
      "the find field did not take the focus",
    );
    await pressKeys(app, { key: "v", ctrlKey: true });
    await waitFor(
      app,
      async () =>
        (await app.main.exec((panel) => document.querySelector(`${panel} [data-testid="preview-find-field"]`).value, PANEL)) ===
        `${dir}/notes.txt`,
      "the pasted text is not the file's path",
    );
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: sshdSkip, budgetMs: 120000 },
);
