// Editing a server file in a program of this computer, in the real window against the harness's sshd: "Éditer
// (éditeur système)" hands a private copy to the configured editor, whose save reaches the server and shows as sent
// in the edit bar; stopping removes the copy.
import assert from "node:assert/strict";
import { chmodSync, existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { chooseMenuItem, click, el, serverRow, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

async function waitFor(app, condition, message, timeout = 60000) {
  await app.browser.waitUntil(condition, { timeout, interval: 100, timeoutMsg: message });
}

const editStates = (app) =>
  app.main.exec(() =>
    [...document.querySelectorAll('[data-testid="edit-row"] [data-testid="edit-state"]')].map((state) =>
      state.textContent.trim(),
    ),
  );

suite.test(
  "a save in the system editor reaches the server and shows as sent; stopping removes the local copy",
  async (app) => {
    // The editor: it writes down what it was given, then saves a line at the end of the file, as a user would.
    const editor = join(app.dirs.root, "saving-editor.sh");
    const given = join(app.dirs.root, "editor-args.txt");
    writeFileSync(
      editor,
      `#!/bin/sh\nprintf '%s\\n' "$#" "$@" > '${given}'\nprintf 'saved by the editor\\n' >> "$1"\n`,
    );
    chmodSync(editor, 0o755);
    await app.main.exec((path) => localStorage.setItem("velmar:settings", JSON.stringify({ editorApp: path })), editor);
    await app.main.reload();

    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-external-edit", { "notes.txt": "first line\n" });
    await connectByKey(app);
    await walkTo(app, dir);
    await (await el(app, serverRow("notes.txt"))).click({ button: "right" });
    await chooseMenuItem(app, "Éditer (éditeur système)");

    await waitFor(
      app,
      async () => (await editStates(app)).some((state) => /^envoyé\s+à \d\d:\d\d:\d\d$/.test(state)),
      "the edit bar never showed the save as sent",
    );
    assert.equal(readFileSync(join(dir, "notes.txt"), "utf8"), "first line\nsaved by the editor\n");
    const [count, copy] = readFileSync(given, "utf8").trim().split("\n");
    assert.equal(count, "1");
    assert.equal(copy, join(app.dirs.cache, "com.quorv.velmar", "edits", "edit-0", "notes.txt"));

    await click(app, '[data-testid="edit-row"] [data-testid="edit-stop"]');
    await waitFor(app, async () => (await editStates(app)).length === 0, "the stopped edit stayed in the bar");
    await waitFor(app, async () => !existsSync(copy), "the local copy outlived its edit");
    assert.deepEqual(readdirSync(join(app.dirs.cache, "com.quorv.velmar", "edits")), []);
  },
  { skip: sshdSkip, budgetMs: 150000 },
);
