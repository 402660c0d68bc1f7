// Files dragged from the desktop's file manager onto the real window, against the harness's real sshd: another
// process (tests/tools/file_manager_drag.py) plays the file manager through XTest on the app's display. A drop on
// the server pane uploads into its open folder; a drop on the local pane only says that such drops go to a server.
import assert from "node:assert/strict";
import { execFile, spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { promisify } from "node:util";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { SHOWN_PANE, el, serverRow, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;
const user = env.VELMAR_SSH_KEY_USER;

const PYTHON = "/usr/bin/python3";
const DRAG_TOOL = fileURLToPath(new URL("../tools/file_manager_drag.py", import.meta.url));
// The drag tool's own window covers the screen's corner: a target there would be a drop on itself.
const TOOL_CORNER = 110;

function fileManagerSkip() {
  const probe = spawnSync(
    PYTHON,
    [
      "-c",
      "import ctypes, gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk; ctypes.CDLL('libXtst.so.6')",
    ],
    { stdio: "ignore" },
  );
  return probe.status === 0
    ? false
    : `${PYTHON} cannot load GTK 3 (python3-gi, gir1.2-gtk-3.0) and libXtst.so.6 to play the file manager`;
}

const skip = sshdSkip || fileManagerSkip();

// The screen point at the middle of the element in the main window: with no window manager, the view starts at the
// window's origin.
async function screenMiddleOf(app, selector) {
  await el(app, selector);
  const rect = await app.main.rect();
  const box = await app.main.exec((found) => {
    const r = document.querySelector(found).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, ratio: window.devicePixelRatio };
  }, selector);
  assert.equal(box.ratio, 1, "page pixels are taken as screen pixels");
  const point = { x: Math.round(rect.x + box.x), y: Math.round(rect.y + box.y) };
  assert.ok(
    point.x >= TOOL_CORNER || point.y >= TOOL_CORNER,
    `${selector} is under the drag tool's window at (${point.x}, ${point.y})`,
  );
  assert.ok(
    point.x < rect.x + rect.width && point.y < rect.y + rect.height,
    `(${point.x}, ${point.y}) is outside the window ${JSON.stringify(rect)}`,
  );
  return point;
}

/** Drags the local files from the "file manager" to the screen point and waits until its drag has ended. */
async function dropFiles(app, point, paths) {
  const uris = paths.map((path) => pathToFileURL(path).href);
  await promisify(execFile)(PYTHON, [DRAG_TOOL, "files", String(point.x), String(point.y), ...uris], {
    env: { ...env, DISPLAY: app.display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" },
    timeout: 30000,
  });
}

/** The names of the transfer rows. */
async function transferNames(app) {
  return app.main.exec(() =>
    [...document.querySelectorAll('[data-testid="transfer-name"]')].map((item) => item.textContent.trim()),
  );
}

suite.test(
  "files dropped from the file manager on the server pane are uploaded there, on the local pane they are not",
  async (app) => {
    const local = mkdtempSync(join(tmpdir(), "velmar-desktop-drop-"));
    try {
      const files = { "rapport annuel.txt": "chiffres de l'année\n", "photo.bin": randomBytes(256 * 1024 + 3) };
      for (const [name, content] of Object.entries(files)) writeFileSync(join(local, name), content);
      writeFileSync(join(local, "reste ici.txt"), "pour le disque local\n");
      const dir = remoteFolder(user, "e2e-desktop-drop");
      await connectByKey(app);
      await walkTo(app, dir);

      // On the local pane: a word that such drops go to a server, and nothing sent.
      const localPanel = '[data-dock-panel="local"]';
      const shown = await app.main.exec((found) => document.querySelector(found)?.offsetParent != null, localPanel);
      if (!shown) await (await el(app, '[data-dock-tab="local"]')).click();
      await dropFiles(app, await screenMiddleOf(app, localPanel), [join(local, "reste ici.txt")]);
      const word = "Le dépôt depuis le gestionnaire de fichiers vise un serveur, pas le disque local.";
      await app.browser.waitUntil(
        async () =>
          (await app.main.exec(() => document.querySelector("app-toast-host")?.textContent ?? "")).includes(word),
        { timeout: 45000, interval: 100, timeoutMsg: "no word about the drop on the local pane" },
      );

      // On the middle of the server pane's list: both files go to the open folder, and show there.
      const list = `${SHOWN_PANE} [data-testid="server-list"]`;
      await dropFiles(
        app,
        await screenMiddleOf(app, list),
        Object.keys(files).map((name) => join(local, name)),
      );
      for (const [name, content] of Object.entries(files)) {
        await app.browser.waitUntil(
          async () => existsSync(join(dir, name)) && readFileSync(join(dir, name)).equals(Buffer.from(content)),
          { timeout: 30000, interval: 100, timeoutMsg: `${name} did not arrive whole in ${dir}` },
        );
        await el(app, serverRow(name));
      }
      assert.deepEqual(readdirSync(dir).sort(), Object.keys(files).sort());
      assert.ok(!(await transferNames(app)).includes("reste ici.txt"), "the drop on the local pane was sent");
      rmSync(dir, { recursive: true, force: true });
    } finally {
      rmSync(local, { recursive: true, force: true });
    }
  },
  { skip, budgetMs: 120000 },
);
