// The explorer on FTP and FTPS in the real window, against the harness's vsftpd: the FTP choice of the connect form
// with its port and warning, the probe, a password login landing in "/", browsing, creating, renaming and deleting
// a file and a tree (the disk agreeing each time); a refused password; an FTPS profile with its stored secret
// connected from the servers list. The terminal panel, left open from an SSH tab, says on an FTP tab why it is empty.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";

import { e2eSuite } from "./harness/e2e.mjs";
import {
  chooseFtp,
  connectByKey,
  connectFtp,
  ftpFolder,
  ftpSkip,
  saveFtpsProfile,
  sshdSkip,
} from "./harness/server-fixtures.mjs";
import {
  answerDialog,
  click,
  connectPage,
  connectedId,
  el,
  errorToast,
  pressKeys,
  serverPath,
  serverRow,
  textOf,
  type,
  walkTo,
} from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);
const env = process.env;

async function rowNames(app) {
  return app.main.exec(() =>
    [...document.querySelectorAll('[data-dock-panel="server"] [data-session-pane] [data-entry]')].map((item) =>
      item.getAttribute("data-entry"),
    ),
  );
}

async function waitFor(app, condition, message) {
  await app.browser.waitUntil(condition, { timeout: 45000, interval: 100, timeoutMsg: message });
}

async function answerPrompt(app, text) {
  await type(app, "dialog-name", text);
  await app.browser.keys("Enter");
}

async function noDialog(app) {
  await waitFor(app, async () => !(await app.browser.$('app-dialog-host [role="dialog"]').isExisting()), "a dialog stayed");
}

suite.test(
  "FTP from the form: port 21 and the warning, the probe, a password login in /, browse, create, rename, delete",
  async (app) => {
    const dir = ftpFolder("e2e-ftp-explorer", {
      "notes.txt": "notes\n",
      "docs/inner.txt": "inner\n",
      "tree/a/deep.txt": "deep\n",
      "tree/b.txt": "b\n",
    });
    await chooseFtp(app);
    const port = () => app.main.exec(() => document.querySelector('[data-testid="connect-port"] input').value);
    assert.equal(await port(), "21");
    assert.match(await textOf(app, "form .warning"), /FTP transmet identifiants et fichiers en clair/);

    await type(app, "connect-host", "127.0.0.1");
    await type(app, "connect-port", env.VELMAR_FTP_PLAIN_PORT);
    await click(app, '[data-testid="probe-test"]');
    assert.match(await textOf(app, '[data-testid="probe-message"]'), /^220 .* · \d+ ms$/);
    await app.browser.waitUntil(
      async () => (await app.main.exec(() => document.querySelector(".probe")?.getAttribute("data-verdict"))) === "ok",
      { timeout: 45000, interval: 100, timeoutMsg: "the probe did not judge the greeting FTP" },
    );

    await connectFtp(app);
    assert.equal(
      (await connectedId(app)).replace(/#\d+$/, ""),
      `ftp://${env.VELMAR_FTP_USER}@127.0.0.1:${env.VELMAR_FTP_PLAIN_PORT}`,
    );
    await waitFor(app, async () => (await serverPath(app)) === "/", "the tab did not land in /");
    await el(app, serverRow("e2e-ftp-explorer"));

    await walkTo(app, "/e2e-ftp-explorer/docs");
    await el(app, serverRow("inner.txt"));
    await walkTo(app, "/e2e-ftp-explorer");
    await waitFor(app, async () => (await rowNames(app)).join() === "docs,tree,notes.txt", "the folder's rows");

    await pressKeys(app, { key: "N", ctrlKey: true, shiftKey: true });
    await answerPrompt(app, "made-here");
    await el(app, serverRow("made-here"));
    assert.ok(statSync(join(dir, "made-here")).isDirectory());

    await click(app, serverRow("notes.txt"));
    await pressKeys(app, { key: "F2" });
    await answerPrompt(app, "renamed.txt");
    await el(app, serverRow("renamed.txt"));
    assert.ok(existsSync(join(dir, "renamed.txt")) && !existsSync(join(dir, "notes.txt")));

    // No trash on FTP: Delete asks, then deletes for good.
    await click(app, serverRow("renamed.txt"));
    await pressKeys(app, { key: "Delete" });
    assert.match(await answerDialog(app, true), /« renamed\.txt »/);
    await waitFor(app, async () => !(await rowNames(app)).includes("renamed.txt"), "the file stayed listed");
    assert.ok(!existsSync(join(dir, "renamed.txt")));

    // A tree asks for its name, then goes with everything in it.
    await click(app, serverRow("tree"));
    await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
    await answerPrompt(app, "tree");
    await noDialog(app);
    await waitFor(app, async () => !(await rowNames(app)).includes("tree"), "the tree stayed listed");
    assert.ok(!existsSync(join(dir, "tree")));
    assert.deepEqual(readdirSync(dir).sort(), ["docs", "made-here"]);
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: ftpSkip },
);

suite.test(
  "a Latin-1 name beside the U+FFFD name its lossy reading would give: deleting its row deletes that file and no other",
  async (app) => {
    const dir = ftpFolder("e2e-ftp-latin1", { "caf\uFFFD.txt": "replacement mark\n" });
    const latin = Buffer.concat([Buffer.from(`${dir}/caf`), Buffer.from([0xe9]), Buffer.from(".txt")]);
    writeFileSync(latin, "latin-1\n");
    execFileSync("chown", [`${env.VELMAR_FTP_USER}:`, latin]);
    await connectFtp(app);
    await walkTo(app, "/e2e-ftp-latin1");
    // The Latin-1 byte reaches the page as its raw-byte character, U+E0E9.
    await waitFor(
      app,
      async () => (await rowNames(app)).join() === "caf\uE0E9.txt,caf\uFFFD.txt",
      "the two names were not both listed",
    );
    await click(app, serverRow("caf\uE0E9.txt"));
    await pressKeys(app, { key: "Delete" });
    await answerDialog(app, true);
    await waitFor(app, async () => (await rowNames(app)).join() === "caf\uFFFD.txt", "the Latin-1 row stayed listed");
    assert.ok(!existsSync(latin));
    assert.equal(readFileSync(join(dir, "caf\uFFFD.txt"), "utf8"), "replacement mark\n");
    rmSync(dir, { recursive: true, force: true });
  },
  { skip: ftpSkip },
);

suite.test(
  "a refused FTP password shows the authentication toast with the server's reply, on the connect page",
  async (app) => {
    await connectFtp(app, { password: "not-the-password" });
    assert.match(await errorToast(app), /Authentification refusée : Invalid response: \[530\] 530 Login incorrect\./);
    await connectPage(app);
    assert.equal(await app.main.exec(() => document.querySelector('[data-testid="status-connection"]')), null);
  },
  { skip: ftpSkip },
);

suite.test(
  "an FTPS profile saved with its secret connects from the servers list",
  async (app) => {
    const dir = ftpFolder("e2e-ftps-profile", { "over-tls.txt": "tls\n" });
    const id = await saveFtpsProfile(app, "coffre");
    assert.match(await textOf(app, '[data-testid="servers"]'), /coffre\s*ftps · mot de passe au trousseau/);
    await click(app, `[data-profile="${id}"] [data-testid="server-row"]`);
    assert.match(await connectedId(app), new RegExp(`^${id.replace(/[/.]/g, "\\$&")}#\\d+$`));
    await walkTo(app, "/e2e-ftps-profile");
    await el(app, serverRow("over-tls.txt"));
    rmSync(dir, { recursive: true, force: true });
  },
  {
    skip:
      ftpSkip ||
      (env.VELMAR_TEST_SECRET_SERVICE === "1" ? false : "no Secret Service: run under tests/servers/secret_service.sh"),
  },
);

suite.test(
  "the terminal panel opened on an SSH tab says on an FTP tab that the terminal needs SFTP, and gives the shell back",
  async (app) => {
    const note = '[data-dock-panel="terminal"] [data-testid="terminal-unavailable"]';
    const pane = '[data-dock-panel="terminal"] [data-testid="terminal-pane"]';
    await connectByKey(app);
    await click(app, '[data-dock-tab="terminal"]');
    await el(app, pane);

    await pressKeys(app, { key: "t", ctrlKey: true });
    await connectFtp(app);
    await waitFor(
      app,
      async () => (await app.main.exec(() => document.querySelectorAll("[data-session-pane]").length)) === 2,
      "the FTP tab did not connect",
    );
    assert.equal(await textOf(app, note), "Le terminal n'est disponible qu'en SFTP (session SSH).");
    assert.equal(await app.main.exec((selector) => document.querySelector(selector), pane), null);
    const shown = await app.main.exec((selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return box.width > 0 && box.height > 0;
    }, note);
    assert.ok(shown, "the note is not painted");

    await click(app, '[data-testid="tab"][data-session="s1"]');
    await el(app, pane);
    assert.equal(await app.main.exec((selector) => document.querySelector(selector), note), null);
  },
  { skip: ftpSkip || sshdSkip },
);
