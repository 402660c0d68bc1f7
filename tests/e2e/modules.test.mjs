// User modules in the real window against the harness's real sshd: the built-in monitor seeded switched off, switched
// on in the settings and run by the main window alone, its dashboard filled from the server and its cadence changed
// from the palette; a module switched on from another window, a broken one listed and never run, a removal that asks
// for the module's name, and "transfer-done" heard by a module after a real upload.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { click, clickInPage, el, fillInput, walkTo } from "./harness/page-driver.mjs";
import { transferState } from "./harness/transfer-rows.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

const APP_DATA = "com.quorv.velmar";
const BUILTIN = fileURLToPath(new URL("../../src/modules/builtin/monitor/", import.meta.url));
const FIELD = '[data-testid="palette-field"]';

const modulesDir = (app) => join(app.dirs.data, APP_DATA, "modules");
const enabledMap = (app) => {
  const file = join(app.dirs.data, APP_DATA, "modules.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")).enabled ?? {} : {};
};

async function waitFor(win, what, check, timeout = 90000) {
  await win.select();
  await win.browser.waitUntil(check, { timeout, interval: 200, timeoutMsg: `window ${win.label}: ${what}` });
}

/** The window's journal lines as "target: detail" (the main window's own key, or another window's). */
const journal = (win) =>
  win.exec((label) => {
    const key = label === "main" ? "velmar:journal" : `velmar:journal::${label}`;
    return JSON.parse(localStorage.getItem(key) ?? "[]").map((entry) => `${entry.target}: ${entry.detail}`);
  }, win.label);

const stored = (win, slug) =>
  win.exec((name) => JSON.parse(localStorage.getItem(`velmar:mod:${name}`) ?? "{}"), slug);

/** The settings panel opened on its modules tab, once the tab lists the module. */
async function modulesTab(win, slug) {
  await win.select();
  if (!(await win.exec(() => document.querySelector('[data-testid="settings-panel"]') !== null))) {
    await clickInPage(win, '[data-testid="open-settings"]');
  }
  await waitFor(win, "the settings panel did not open", () =>
    win.exec(() => document.querySelector('[data-tab="modules"]') !== null),
  );
  await clickInPage(win, '[data-tab="modules"]');
  // The tab's content comes in its own chunk.
  await waitFor(win, `the modules tab did not list ${slug}`, () =>
    win.exec((name) => document.querySelector(`[data-module="${name}"] [role="switch"]`) !== null, slug),
  );
}

/** What the settings' row of the module shows. */
const moduleRow = (win, slug) =>
  win.exec((name) => {
    const row = document.querySelector(`[data-testid="module-row"][data-module="${name}"]`);
    if (!row) return null;
    const text = (id) => row.querySelector(`[data-testid="${id}"]`)?.textContent.trim() ?? null;
    const toggle = row.querySelector('[role="switch"]');
    return {
      permissions: text("module-permissions"),
      // Not "error": the driver takes a returned object with that member for its own failure.
      fault: text("module-error"),
      on: toggle?.getAttribute("aria-checked") === "true",
      inert: row.querySelector('[data-testid="module-enabled"]')?.hasAttribute("inert") ?? false,
    };
  }, slug);

/** The monitor's card in the Modules panel as drawn: whether the panel shows, its sections and what they hold. */
const card = (win, slug) =>
  win.exec((name) => {
    const found = document.querySelector(`[data-dock-panel="modules"] [data-testid="module-card"][data-module="${name}"]`);
    if (!found) return null;
    const text = (node, css) => node.querySelector(css)?.textContent.trim() ?? null;
    return {
      shown: found.offsetParent !== null,
      title: text(found, '[data-testid="module-card-title"]'),
      sections: [...found.querySelectorAll('[data-testid="module-section"]')].map((section) => ({
        title: text(section, ".section-title"),
        text: text(section, ".text"),
        stats: [...section.querySelectorAll('[data-testid="module-stat"]')].map((stat) => ({
          label: text(stat, ".label"),
          value: text(stat, ".value"),
          gauge: stat.querySelector('[data-testid="module-gauge"]') !== null,
        })),
        headers: [...section.querySelectorAll("th")].map((cell) => cell.textContent.trim()),
        rows: [...section.querySelectorAll("tbody tr")].map((row) => [...row.cells].map((cell) => cell.textContent.trim())),
      })),
    };
  }, slug);

const sectionTitles = async (win, slug) => (await card(win, slug))?.sections.map((section) => section.title) ?? [];

/** mod+k in the window, once the field has the focus, with the query set as typed input. */
async function paletteQuery(win, text) {
  await win.select();
  await win.exec(() => document.activeElement?.blur());
  await win.browser.keys(["Control", "k"]);
  await waitFor(win, "the palette did not open", () =>
    win.exec((field) => document.activeElement === document.querySelector(field), FIELD),
  );
  await fillInput(win, FIELD, text);
}

const paletteRows = (win) =>
  win.exec(() =>
    [...document.querySelectorAll('[data-testid="palette-row"]')].map((row) => ({
      id: row.getAttribute("data-command"),
      label: row.querySelector(".label")?.textContent.trim(),
    })),
  );

/** Writes a module folder; `manifest` is an object, or the raw text of a broken one. */
function writeModule(dirs, slug, manifest, code) {
  const folder = join(dirs.data, APP_DATA, "modules", slug);
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, "manifest.json"),
    typeof manifest === "string" ? manifest : JSON.stringify({ main: "main.js", engine: "^1", version: "1.0.0", ...manifest }, null, 2),
  );
  writeFileSync(join(folder, "main.js"), code);
}

function writeEnabled(dirs, enabled) {
  writeFileSync(join(dirs.data, APP_DATA, "modules.json"), JSON.stringify({ enabled }, null, 2));
}

// Keeps every "transfer-done" it hears, and counts the runs of its palette command.
const ECHO = String.raw`
var heard = [];
velmar.events.on("transfer-done", function (payload) {
  heard.push(payload);
  velmar.storage.set("transfers", heard);
});
velmar.commands.register("ping", "Écho : répondre", function () {
  velmar.storage.get("pings").then(function (count) { return velmar.storage.set("pings", (count || 0) + 1); });
}, { keywords: "sonar" });
`;
const ECHO_MANIFEST = { id: "test.echo", name: "Écho", permissions: ["events", "storage", "ui:command"] };
// Would leave a trace if it ever ran.
const BROKEN_CODE = 'velmar.storage.set("ran", true);';

suite.test(
  "the monitor is seeded off, runs in the main window only once switched on, reads the server and takes its cadence from the palette",
  async (app) => {
    // Seeded byte for byte, switched off.
    for (const file of ["manifest.json", "main.js"]) {
      assert.ok(readFileSync(join(modulesDir(app), "monitor", file)).equals(readFileSync(join(BUILTIN, file))), file);
    }
    assert.notEqual(enabledMap(app).monitor, true);

    await modulesTab(app.main, "monitor");
    assert.deepEqual(await moduleRow(app.main, "monitor"), {
      permissions: "Permissions : system:read, ui:panel, ui:command, events, storage",
      fault: null,
      on: false,
      inert: false,
    });
    await clickInPage(app.main, '[data-module="monitor"] [role="switch"]');
    await waitFor(app.main, "the monitor did not start", async () => (await journal(app.main)).includes("Moniteur: activé"));
    assert.equal(enabledMap(app).monitor, true);
    assert.equal((await moduleRow(app.main, "monitor")).on, true);

    // Without a connection its first render is the waiting view, which opens the Modules panel in the explorer's
    // layout; the connect page shows no dock, so the panel is seen once the tab is connected.
    await app.main.browser.keys(["Escape"]);
    await waitFor(app.main, "the first render did not open the Modules panel", () =>
      app.main.exec(
        () =>
          localStorage.getItem("velmar:modules-panel-offered") === "1" &&
          (localStorage.getItem("velmar:dock") ?? "").includes('"modules"'),
      ),
    );

    // Connected, it reads the real server: this machine's system, memory, disks and processes.
    await connectByKey(app);
    const titles = JSON.stringify(["Serveur", "Mémoire", "Disques", "Processus (par mémoire)", null]);
    await waitFor(app.main, "the monitor never showed the server", async () =>
      JSON.stringify(await sectionTitles(app.main, "monitor")) === titles,
    );
    const dashboard = await card(app.main, "monitor");
    assert.deepEqual([dashboard.shown, dashboard.title], [true, "Moniteur"]);
    const [server, memory, disks, processes, foot] = dashboard.sections;
    const system = execFileSync("uname", ["-sr"], { encoding: "utf8" }).trim();
    assert.deepEqual(
      server.stats.map((stat) => stat.label),
      ["Système", "En marche depuis", "Charge (1 / 5 / 15 min)"],
    );
    assert.equal(server.stats[0].value, system);
    assert.match(server.stats[2].value, /^(.+ {2})?\d+\.\d\d {2}\d+\.\d\d {2}\d+\.\d\d( [↑↓])?$/);
    assert.equal(memory.stats.length, 1);
    assert.match(memory.stats[0].label, /^[\d.]+ [KMGT]io sur [\d.]+ [KMGT]io$/);
    assert.match(memory.stats[0].value, /\d+ %/);
    assert.equal(memory.stats[0].gauge, true);
    assert.ok(disks.stats.some((stat) => /^\/ {2}· {2}[\d.]+ [KMGT]io libres$/.test(stat.label)), JSON.stringify(disks.stats));
    assert.deepEqual(processes.headers, ["PID", "CPU", "Mém.", "Commande"]);
    assert.ok(processes.rows.length > 0 && processes.rows.every((row) => row.length === 4 && /^\d+$/.test(row[0])));
    assert.equal(foot.text, "Relevé toutes les 10 s. Alerte disque à 90 %.");

    // Its palette command moves the cadence on to the next one and keeps it.
    await paletteQuery(app.main, "cadence");
    await waitFor(app.main, "the monitor's cadence command was not offered", async () =>
      (await paletteRows(app.main)).some((row) => row.id === "module:monitor:interval"),
    );
    assert.deepEqual(
      (await paletteRows(app.main)).find((row) => row.id === "module:monitor:interval"),
      { id: "module:monitor:interval", label: "Moniteur : changer la cadence" },
    );
    await app.main.browser.keys("Enter");
    await waitFor(app.main, "the cadence did not change", async () =>
      (await card(app.main, "monitor"))?.sections.at(-1)?.text === "Relevé toutes les 30 s. Alerte disque à 90 %.",
    );
    // The module's storage and the journal are written apart from the card's render.
    await waitFor(app.main, "the cadence was not stored", async () => (await stored(app.main, "monitor")).seconds === "30");
    await waitFor(app.main, "the cadence change was not journalled", async () =>
      (await journal(app.main)).includes("Moniteur: Moniteur : relevé toutes les 30 s."),
    );

    // Another window lists it switched on but runs nothing: the main window's worker stays the only one.
    assert.equal(await app.main.value("window_open", {}), "w2");
    const w2 = await app.waitForWindow("w2");
    await modulesTab(w2, "monitor");
    assert.equal((await moduleRow(w2, "monitor")).on, true);
    await w2.browser.keys(["Escape"]);
    // Connected too, its palette offers none of the monitor's commands.
    await connectByKey({ main: w2, browser: app.browser, dirs: app.dirs });
    await paletteQuery(w2, "Moniteur : changer la cadence");
    await waitFor(w2, "the palette did not answer the query", () =>
      w2.exec(() => document.querySelector('[data-testid="palette-empty"]') !== null),
    );
    assert.deepEqual(await paletteRows(w2), [], "a second window runs modules");
    const mainJournal = await journal(app.main);
    assert.equal(mainJournal.filter((line) => line === "Moniteur: activé").length, 1);
    assert.deepEqual((await journal(w2)).filter((line) => line.startsWith("Moniteur")), []);
  },
  { skip: sshdSkip, budgetMs: 240000 },
);

suite.test(
  "a module switched on in another window starts in the main one and answers the palette; a broken one is listed, never run; removal asks the name",
  async (app) => {
    await connectByKey(app);
    await modulesTab(app.main, "broken");
    assert.equal(await app.main.value("window_open", {}), "w2");
    const w2 = await app.waitForWindow("w2");
    await modulesTab(w2, "echo");

    // The broken manifest is listed with its fault, its switch off and out of reach, though its flag is on.
    const broken = await moduleRow(w2, "broken");
    assert.match(broken.fault, /^manifest\.json invalide : trailing comma at line \d+ column \d+$/);
    assert.deepEqual([broken.on, broken.inert, broken.permissions], [false, true, null]);

    await clickInPage(w2, '[data-module="echo"] [role="switch"]');
    await waitFor(app.main, "the module switched on in w2 did not start in main", async () =>
      (await journal(app.main)).includes("Écho: activé"),
    );
    assert.equal(enabledMap(app).echo, true);

    // Its command is in the main window's palette, and choosing it reaches the module.
    await app.main.browser.keys(["Escape"]);
    await paletteQuery(app.main, "sonar");
    await waitFor(app.main, "the module's command was not offered", async () =>
      (await paletteRows(app.main))[0]?.id === "module:echo:ping",
    );
    assert.equal((await paletteRows(app.main))[0].label, "Écho : répondre");
    await app.main.browser.keys("Enter");
    await waitFor(app.main, "the command did not reach the module", async () => (await stored(app.main, "echo")).pings === 1);

    // The broken module never ran: nothing in the journal, nothing in its storage.
    assert.deepEqual((await journal(app.main)).filter((line) => line.startsWith("broken")), []);
    assert.deepEqual(await stored(app.main, "broken"), {});

    // Removal asks for the module's name: a wrong one keeps it, the right one removes the folder and stops it.
    await modulesTab(app.main, "echo");
    const ask = async (name) => {
      await clickInPage(app.main, '[data-module="echo"] [data-testid="module-delete"]');
      const dialog = await el(app, 'app-dialog-host [role="dialog"]');
      assert.match(await dialog.getText(), /Son dossier est effacé\. Tape « Écho » pour confirmer\./);
      // The name is typed straight away: the field has the focus.
      await waitFor(app.main, "the name field did not take the focus", () =>
        app.main.exec(() => document.activeElement === document.querySelector('[data-testid="dialog-name"] input')),
        20000,
      ).catch(async (error) => {
        const active = await app.main.exec(() => document.activeElement?.outerHTML.slice(0, 200));
        throw new Error(`${error.message}; focus on ${active}`);
      });
      await fillInput(app.main, '[data-testid="dialog-name"] input', name);
      await app.main.browser.keys("Enter");
      await waitFor(app.main, "the question did not close", () =>
        app.main.exec(() => document.querySelector('app-dialog-host [role="dialog"]') === null),
      );
    };
    await ask("Echo");
    assert.equal(existsSync(join(modulesDir(app), "echo")), true);
    assert.notEqual(await moduleRow(app.main, "echo"), null);
    await ask("Écho");
    await waitFor(app.main, "the module was not removed", async () => (await moduleRow(app.main, "echo")) === null);
    assert.equal(existsSync(join(modulesDir(app), "echo")), false);
    await waitFor(app.main, "the removed module was not stopped", async () =>
      (await journal(app.main)).includes("Écho: désactivé"),
    );
    await waitFor(w2, "the other window still lists the removed module", async () => (await moduleRow(w2, "echo")) === null);
  },
  {
    skip: sshdSkip,
    budgetMs: 240000,
    seed: (dirs) => {
      writeModule(dirs, "echo", ECHO_MANIFEST, ECHO);
      writeModule(dirs, "broken", '{ "id": "test.broken", "name": "Cassé", }', BROKEN_CODE);
      writeEnabled(dirs, { broken: true });
    },
  },
);

suite.test(
  'a module holding "events" hears "transfer-done" with the upload\'s name, direction, paths and size',
  async (app) => {
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-modules", { "keep.txt": "keep\n" });
    const content = "transfer-done\n".repeat(100);
    writeFileSync(join(app.dirs.home, "up.txt"), content);
    await waitFor(app.main, "the echo module did not start", async () => (await journal(app.main)).includes("Écho: activé"));
    await connectByKey(app);
    await walkTo(app, dir);

    await app.main.exec(() => document.querySelector('[data-testid="file-pane-list"]')?.scrollTo(0, 0));
    const local = await el(app, '[data-testid="file-pane"] [data-entry="up.txt"]');
    await local.moveTo();
    await click(app, '[data-testid="file-pane"] [data-entry="up.txt"] [data-testid="file-pane-row-action"]');
    await waitFor(app.main, "the upload did not end", async () => (await transferState(app, "up.txt"))?.status === "done");

    await waitFor(app.main, "the module heard no transfer-done", async () => (await stored(app.main, "echo")).transfers !== undefined);
    assert.deepEqual((await stored(app.main, "echo")).transfers, [
      {
        name: "up.txt",
        direction: "upload",
        remotePath: `${dir}/up.txt`,
        localPath: join(app.dirs.home, "up.txt"),
        size: Buffer.byteLength(content),
      },
    ]);
    assert.equal(readFileSync(join(dir, "up.txt"), "utf8"), content);
  },
  {
    skip: sshdSkip,
    budgetMs: 180000,
    seed: (dirs) => {
      writeModule(dirs, "echo", ECHO_MANIFEST, ECHO);
      writeEnabled(dirs, { echo: true });
    },
  },
);
