// A file name holding a bidirectional control (U+202E turns "gpj.exe" into what reads as "exe.jpg") shows escaped in
// the real window: in the pane, in the delete confirmation and in the toast that reports a failed removal.
import assert from "node:assert/strict";
import { existsSync, rmSync } from "node:fs";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import { connectByKey, remoteFolder, sshdSkip } from "./harness/server-fixtures.mjs";
import { answerDialog, click, pressKeys, serverRow, textOf, walkTo } from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

const DECEPTIVE = "facture\u202Egpj.exe";
const SHOWN = "facture<U+202E>gpj.exe";

suite.test(
  "a name holding U+202E shows escaped in the delete confirmation and in the failure toast",
  async (app) => {
    const dir = remoteFolder(env.VELMAR_SSH_KEY_USER, "e2e-deceptive", { [DECEPTIVE]: "MZ\n", "other.txt": "" });
    await connectByKey(app);
    await walkTo(app, dir);
    assert.equal(await textOf(app, `${serverRow(DECEPTIVE)} .name`), SHOWN);

    // Declined: the question names the file escaped, and nothing goes.
    await click(app, serverRow(DECEPTIVE));
    await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
    const question = await answerDialog(app, false);
    assert.ok(question.includes(`Supprimer « ${SHOWN} » ?`), question);
    assert.ok(!question.includes("\u202E"), question);
    assert.ok(existsSync(join(dir, DECEPTIVE)));

    // Gone behind the window's back: the server refuses the removal and the toast names the file escaped.
    rmSync(join(dir, DECEPTIVE));
    await click(app, serverRow(DECEPTIVE));
    await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
    assert.ok((await answerDialog(app, true)).includes(SHOWN));
    // The removal's progress shows first; the failure follows once the server has answered.
    let toast = "";
    await app.browser.waitUntil(
      async () => (toast = await textOf(app, "app-toast-host")).includes("Un élément n’a pas pu être supprimé"),
      { timeout: 45000, interval: 100, timeoutMsg: "no failure toast" },
    );
    assert.ok(toast.includes(SHOWN), toast);
    assert.ok(!toast.includes("\u202E"), toast);
  },
  { skip: sshdSkip },
);
