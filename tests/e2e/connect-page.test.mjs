// The connect page in the real window against the harness's real sshd: password and key logins, host-key trust,
// a refused changed key, cancelling a stalled attempt, two tabs on two servers that come back after a reload, a
// saved profile that reconnects with its stored secret, and a denied write retried through sudo.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { once } from "node:events";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { crc32, deflateSync } from "node:zlib";

import { programBinary } from "./harness/binary.mjs";
import { e2eSuite } from "./harness/e2e.mjs";
import { startProcess, stopStarted } from "./harness/processes.mjs";
import {
  el,
  connectPage,
  type,
  serverPath,
  serverRow,
  pressKeys,
  click,
  fillForm,
  submit,
  answerDialog,
  textOf,
  connectedId,
  errorToast,
  trustedHome,
  walkTo,
} from "./harness/page-driver.mjs";

const suite = e2eSuite(import.meta.url);

/** A PNG of one colour, twice as wide as high. */
function widePng(path) {
  const [width, height] = [240, 120];
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const check = Buffer.alloc(4);
    check.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, check]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per sample
  header[9] = 2; // RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, Buffer.from([200, 40, 60]))]);
  writeFileSync(
    path,
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk("IHDR", header),
      chunk("IDAT", deflateSync(Buffer.concat(Array(height).fill(row)))),
      chunk("IEND", Buffer.alloc(0)),
    ]),
  );
}
const env = process.env;
const noSshd =
  env.VELMAR_TEST_SSHD === "1"
    ? false
    : "no loopback sshd: run under tests/servers/sshd.sh as root";
const port = Number(env.VELMAR_SSHD_PORT);
const limitedPort = Number(env.VELMAR_SSHD_LIMITED_PORT);

function binaryHas(text) {
  try {
    return readFileSync(programBinary()).includes(text);
  } catch {
    return false;
  }
}

// ---- tests -------------------------------------------------------------------------------------------------------

suite.test(
  "in English the connect page, its advanced options, the shortcut sheet and the badge dialog are English",
  async (app) => {
    await connectPage(app);
    await app.main.exec(() => document.activeElement?.blur());
    await app.browser.keys(["Control", ","]);
    await click(app, '[data-tab="about"]');
    await click(app, '[data-testid="settings-language"] [data-value="en"]');
    await app.browser.waitUntil(
      async () =>
        (await textOf(app, '[data-testid="settings-tab-title"]')) === "About",
      { timeout: 45000, timeoutMsg: "the settings did not switch to English" },
    );
    await app.browser.keys(["Escape"]);

    const page = await textOf(app, '[data-testid="connect-page"]');
    for (const english of [
      "Connection",
      "Servers",
      "Host",
      "User",
      "Key passphrase",
      "Set sail",
      "Test",
    ])
      assert.ok(page.includes(english), `"${english}" missing from: ${page}`);
    for (const french of [
      "Hôte",
      "Utilisateur",
      "Embarquer",
      "Tester",
      "Serveurs",
      "Fenêtre",
    ])
      assert.ok(
        !page.includes(french),
        `"${french}" still on the page: ${page}`,
      );

    await click(app, '[data-testid="connect-advanced"]');
    const sheet = await textOf(app, '[data-testid="advanced-sheet"]');
    assert.match(sheet, /Environment/);
    assert.match(sheet, /No marker: the server is not flagged anywhere/);
    assert.match(sheet, /Nothing is asked before deleting\./);

    await app.main.exec(() => document.activeElement?.blur());
    await app.browser.keys(["Control", "/"]);
    const shortcuts = await textOf(app, '[data-testid="shortcuts-sheet"]');
    assert.match(shortcuts, /Settings/);
    assert.match(shortcuts, /New tab/);
    assert.ok(!shortcuts.includes("Réglages"), shortcuts);
    assert.ok(!shortcuts.includes("Nouvel onglet"), shortcuts);
    await app.browser.keys(["Escape"]);

    // The profile part of the form: a badge chosen among the icons, then a logo framed from an image file.
    const badge = '[data-testid="badge-button"] app-server-badge';
    await click(app, '[data-testid="connect-ask-name"]');
    await type(app, "connect-profile-name", "web");
    await click(app, '[data-testid="badge-button"]');
    const dialog = await textOf(app, '[data-testid="badge-dialog"]');
    assert.match(dialog, /Server badge/);
    assert.match(dialog, /Without a badge, the name’s initial takes its place\./);
    await click(app, '[data-testid="badge-icon"][data-icon-name="rocket"]');
    await click(app, '[data-testid="badge-save"] button');
    await el(app, `${badge} app-icon`);

    const image = join(app.dirs.home, "logo.png");
    widePng(image);
    await click(app, '[data-testid="badge-button"]');
    // The file chooser the button opens is the system's: the driver hands the path to its field, as a choice does.
    const field = await app.browser.$('[data-testid="badge-file"]');
    await app.browser.elementSendKeys(field.elementId, image);
    assert.match(await textOf(app, '[data-testid="logo-crop"]'), /Frame the logo/);
    await click(app, '[data-testid="logo-crop-apply"] button');
    await app.browser.waitUntil(
      async () => !(await (await app.browser.$('[data-testid="logo-crop"]')).isExisting()),
      { timeout: 45000, timeoutMsg: "the crop did not apply" },
    );
    await click(app, '[data-testid="badge-save"] button');
    const logo = await (await el(app, `${badge} img`)).getAttribute("src");
    assert.match(logo, /^data:image\/(webp|png);base64,/);
    const size = await app.main.exec(
      (source) =>
        new Promise((resolve) => {
          const picture = new Image();
          picture.onload = () => resolve([picture.naturalWidth, picture.naturalHeight]);
          picture.src = source;
        }),
      logo,
    );
    assert.deepEqual(size, [128, 128]);
    assert.ok(!(await (await app.browser.$(`${badge} app-icon`)).isExisting()), "the logo kept the icon");
  },
);

suite.test(
  "a password login asks to trust the unknown key, then connects; a key login follows without asking",
  async (app) => {
    await trustedHome(app);
    await fillForm(app, {
      user: env.VELMAR_SSH_PASSWORD_USER,
      port,
      auth: "password",
      secret: env.VELMAR_SSH_PASSWORD_PASSWORD,
    });
    await submit(app);
    await el(app, 'app-dialog-host [role="dialog"]');
    // The fingerprint is shown whole, wrapped, never cut off behind a horizontal scrollbar.
    const cutOff = await app.main.exec(() =>
      [...document.querySelectorAll('app-dialog-host [role="dialog"], app-dialog-host [role="dialog"] *')]
        .filter((node) => node.scrollWidth > node.clientWidth + 1 && getComputedStyle(node).overflowX !== "visible")
        .map((node) => node.className),
    );
    assert.deepEqual(cutOff, []);
    const question = await answerDialog(app, true);
    assert.match(question, /Serveur inconnu/);
    assert.ok(
      question.includes(env.VELMAR_SSHD_HOST_KEY_FINGERPRINT),
      question,
    );
    const byPassword = await connectedId(app);
    assert.match(
      byPassword,
      new RegExp(
        `^${env.VELMAR_SSH_PASSWORD_USER}@127\\.0\\.0\\.1:${port}#\\d+$`,
      ),
    );
    assert.match(
      readFileSync(join(app.dirs.home, ".ssh", "known_hosts"), "utf8"),
      new RegExp(`\\[127\\.0\\.0\\.1\\]:${port} `),
    );

    await click(app, '[data-testid="status-disconnect"]');
    await fillForm(app, {
      user: env.VELMAR_SSH_KEY_USER,
      port,
      auth: "key",
      keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
    });
    await submit(app);
    const byKey = await connectedId(app);
    assert.match(
      byKey,
      new RegExp(`^${env.VELMAR_SSH_KEY_USER}@127\\.0\\.0\\.1:${port}#\\d+$`),
    );
    assert.deepEqual(await app.main.value("sftp_active_connections"), [byKey]);
    // The test accounts' homes are not /home/<user>: the tab lands in the home the server gives, not in "/".
    const home = execFileSync("getent", ["passwd", env.VELMAR_SSH_KEY_USER], { encoding: "utf8" }).split(":")[5];
    assert.ok(!home.startsWith("/home/"), home);
    await app.browser.waitUntil(async () => (await serverPath(app)) === home, {
      timeout: 45000,
      timeoutMsg: `the server pane did not land in ${home}`,
    });
  },
  { skip: noSshd },
);

suite.test(
  "refusing an unknown key leaves the form without an error; a changed key is refused with its text",
  async (app) => {
    await trustedHome(app);
    const login = {
      user: env.VELMAR_SSH_KEY_USER,
      port,
      auth: "key",
      keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
    };
    await fillForm(app, login);
    await submit(app);
    await answerDialog(app, false);
    await connectPage(app);
    assert.deepEqual(await app.main.value("sftp_active_connections"), []);

    // known_hosts now names another ed25519 key for this server.
    const scratch = mkdtempSync(join(tmpdir(), "velmar-e2e-key-"));
    try {
      execFileSync("ssh-keygen", [
        "-q",
        "-t",
        "ed25519",
        "-N",
        "",
        "-f",
        join(scratch, "other"),
      ]);
      const other = readFileSync(join(scratch, "other.pub"), "utf8")
        .split(" ")
        .slice(0, 2)
        .join(" ");
      writeFileSync(
        join(app.dirs.home, ".ssh", "known_hosts"),
        `[127.0.0.1]:${port} ${other}\n`,
      );
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
    await submit(app);
    const shown = await errorToast(app);
    assert.match(
      shown,
      /La clé du serveur a changé \(ligne 1 de ~\/\.ssh\/known_hosts\)/,
    );
    assert.deepEqual(await app.main.value("sftp_active_connections"), []);
  },
  { skip: noSshd },
);

// A listener whose one-place queue is already taken: the kernel drops the attempt's SYNs, so the attempt stays in
// its TCP connect for the two minutes of SYN retries, however slow the machine. A server that accepted and stayed
// silent would let the SSH client's own ten-second handshake limit end the attempt before a slow click.
const STALLED_LISTENER = `
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(0)
filler = socket.create_connection(listener.getsockname())
print(listener.getsockname()[1], flush=True)
sys.stdin.read()
`;

async function stalledListener() {
  const started = await startProcess("/usr/bin/python3", ["-c", STALLED_LISTENER], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = createInterface({ input: started.child.stdout });
  const [line] = await once(lines, "line");
  lines.close();
  return { port: Number(line), close: () => stopStarted(started) };
}

suite.test(
  "an attempt on a server that never answers can be cancelled, and nothing is shown",
  async (app) => {
    const stall = await stalledListener();
    try {
      await fillForm(app, {
        user: "nobody",
        port: stall.port,
        auth: "password",
        secret: "x",
      });
      await submit(app);
      await click(app, '[data-testid="traversal-cancel"]');
      await connectPage(app);
      await app.flushEvents().catch(() => {});
      const toasts = await app.browser.execute(
        () =>
          document.querySelector("app-toast-host")?.textContent?.trim() ?? "",
      );
      assert.equal(toasts, "");
      assert.deepEqual(await app.main.value("sftp_active_connections"), []);
    } finally {
      await stall.close();
    }
  },
  { skip: noSshd },
);

suite.test(
  "two tabs on two servers are numbered, and come back connected after a reload",
  async (app) => {
    await trustedHome(app);
    writeFileSync(
      join(app.dirs.home, ".ssh", "known_hosts"),
      readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS, "utf8") +
        readFileSync(env.VELMAR_SSHD_LIMITED_KNOWN_HOSTS, "utf8"),
    );
    const key = {
      user: env.VELMAR_SSH_KEY_USER,
      auth: "key",
      keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
    };
    await fillForm(app, { ...key, port });
    await submit(app);
    const first = await connectedId(app);

    await click(app, '[data-testid="tab-new"]');
    await fillForm(app, { ...key, port: limitedPort });
    await submit(app);
    const second = await connectedId(app);
    assert.notEqual(first, second);
    assert.ok(second.includes(`:${limitedPort}#`), second);

    const titles = async () => {
      await app.main.select();
      return app.browser.execute(() =>
        [...document.querySelectorAll('[data-testid="tab-title"]')].map(
          (title) => title.textContent.trim(),
        ),
      );
    };
    assert.deepEqual(await titles(), ["127.0.0.1 (1)", "127.0.0.1 (2)"]);

    await app.browser.refresh();
    await app.main.waitForPage();
    assert.equal(await connectedId(app), second);
    assert.deepEqual(await titles(), ["127.0.0.1 (1)", "127.0.0.1 (2)"]);
    await click(app, '[data-testid="tab"][data-session="s1"]');
    await app.browser.waitUntil(
      async () => (await connectedId(app)) === first,
      {
        timeout: 45000,
        timeoutMsg: "the first tab did not come back on its connection",
      },
    );
    assert.deepEqual(
      [...(await app.main.value("sftp_active_connections"))].sort(),
      [first, second].sort(),
    );
  },
  { skip: noSshd },
);

suite.test(
  "a profile saved with its password reconnects from the servers list without typing it",
  async (app) => {
    await trustedHome(app);
    writeFileSync(
      join(app.dirs.home, ".ssh", "known_hosts"),
      readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS, "utf8"),
    );
    await fillForm(app, {
      user: env.VELMAR_SSH_PASSWORD_USER,
      port,
      auth: "password",
      secret: env.VELMAR_SSH_PASSWORD_PASSWORD,
      name: "banc",
    });
    await submit(app);
    await connectedId(app);
    const [profile] = await app.main.value("profiles_list");
    assert.equal(
      profile.id,
      `${env.VELMAR_SSH_PASSWORD_USER}@127.0.0.1:${port}`,
    );
    assert.equal(profile.hasSecret, true);
    assert.equal(profile.authMethod, "password");
    // The page keeps no copy of the secret.
    const stored = await app.main.exec(
      () =>
        JSON.stringify({ ...localStorage }) +
        JSON.stringify({ ...sessionStorage }),
    );
    assert.ok(!stored.includes(env.VELMAR_SSH_PASSWORD_PASSWORD));

    await click(app, '[data-testid="status-disconnect"]');
    await connectPage(app);
    await click(app, '[data-testid="panel-servers"]');
    assert.match(
      await textOf(app, '[data-testid="servers"]'),
      /banc\s*sftp · mot de passe au trousseau/,
    );
    await click(app, '[data-testid="server-row"]');
    assert.match(
      await connectedId(app),
      new RegExp(
        `^${env.VELMAR_SSH_PASSWORD_USER}@127\\.0\\.0\\.1:${port}#\\d+$`,
      ),
    );
  },
  {
    skip:
      noSshd ||
      (env.VELMAR_TEST_SECRET_SERVICE === "1"
        ? false
        : "no Secret Service: run under tests/servers/secret_service.sh"),
  },
);

// The sudo password comes from the back end's own prompt; in tests it must come from a provider the program reads
// instead of showing its GTK dialog (proposed: VELMAR_TEST_SUDO_PASSWORD, honoured only with --automation).
const sudoSkip =
  noSshd ||
  (!binaryHas("sftp_sudo")
    ? "sftp_sudo is not served yet (Command sftp_sudo not found)"
    : !binaryHas("VELMAR_TEST_SUDO_PASSWORD")
      ? "the program has no test password provider for sudo (VELMAR_TEST_SUDO_PASSWORD)"
      : false);
if (!sudoSkip)
  process.env.VELMAR_TEST_SUDO_PASSWORD = env.VELMAR_SSH_SUDO_PASSWORD;

/** Logs in as the sudo user, with a trusted key, and shows the root-owned folder. */
async function openRootOnlyAsSudoUser(app) {
    await trustedHome(app);
    writeFileSync(
      join(app.dirs.home, ".ssh", "known_hosts"),
      readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS, "utf8"),
    );
    await fillForm(app, {
      user: env.VELMAR_SSH_SUDO_USER,
      port,
      auth: "password",
      secret: env.VELMAR_SSH_SUDO_PASSWORD,
    });
    await submit(app);
    await connectedId(app);
    await walkTo(app, env.VELMAR_SSHD_ROOT_ONLY_DIR);
}

suite.test(
  "a folder created in a root-owned folder is retried through sudo",
  async (app) => {
    await openRootOnlyAsSudoUser(app);
    await pressKeys(app, { key: "N", ctrlKey: true, shiftKey: true });
    await type(app, "dialog-name", "made-by-sudo");
    await app.browser.keys("Enter");
    await el(app, serverRow("made-by-sudo"));
    assert.ok(
      statSync(
        join(env.VELMAR_SSHD_ROOT_ONLY_DIR, "made-by-sudo"),
      ).isDirectory(),
    );
  },
  { skip: sudoSkip },
);

suite.test(
  "a root-owned folder is chmodded, then removed with its content, through the sudo retry",
  async (app) => {
    const tree = join(env.VELMAR_SSHD_ROOT_ONLY_DIR, `root-tree-${process.pid}`);
    mkdirSync(join(tree, "inner"), { recursive: true, mode: 0o755 });
    writeFileSync(join(tree, "inner", "kept.txt"), "root's\n");
    await openRootOnlyAsSudoUser(app);
    const name = `root-tree-${process.pid}`;

    // chmod answers "Operation not permitted": the sudo retry applies it.
    await (await el(app, serverRow(name))).click({ button: "right" });
    await el(app, 'app-context-menu [role="menu"]');
    const chosen = await app.main.exec(() => {
      const item = [...document.querySelectorAll('app-context-menu [role="menuitem"]')].find((candidate) =>
        candidate.textContent.includes("Permissions…"),
      );
      item?.click();
      return item !== undefined;
    });
    assert.ok(chosen, "no Permissions… item");
    await el(app, '[data-testid="permissions-dialog"]');
    await click(app, '[data-testid="permissions-preset-775"]');
    await click(app, '[data-testid="permissions-apply"] button');
    await app.browser.waitUntil(
      async () => !(await (await app.browser.$('[data-testid="permissions-dialog"]')).isExisting()),
      { timeout: 45000, interval: 100, timeoutMsg: "the permissions dialog stayed open" },
    );
    assert.equal(statSync(tree).mode & 0o777, 0o775);

    // rm -rf answers "Permission denied": the sudo retry removes the tree.
    await click(app, serverRow(name));
    await pressKeys(app, { key: "Backspace", ctrlKey: true, shiftKey: true });
    await type(app, "dialog-name", name);
    await app.browser.keys("Enter");
    await app.browser.waitUntil(async () => !existsSync(tree), {
      timeout: 45000,
      interval: 100,
      timeoutMsg: "the root-owned folder is still there",
    });
    await app.browser.waitUntil(async () => !(await (await app.browser.$(serverRow(name))).isExisting()), {
      timeout: 45000,
      interval: 100,
      timeoutMsg: "the removed folder stayed listed",
    });
  },
  { skip: sudoSkip },
);

suite.test(
  "an unreadable list of saved servers is kept aside at start, and the window says where",
  async (app) => {
    const folder = join(app.dirs.data, "com.quorv.velmar");
    const notice = await textOf(app, '[data-testid="profiles-set-aside"]');
    assert.match(notice, /Liste des serveurs illisible/);
    const kept = readdirSync(folder).filter((name) => name.startsWith("profiles.json.unreadable-"));
    assert.equal(kept.length, 1);
    assert.ok(notice.includes(join(folder, kept[0])), notice);
    // Told above the form, not over it: once the welcome has gone, the connect button is what lies under the
    // pointer at its centre.
    await connectPage(app);
    const reachable = await app.main.exec(() => {
      const button = document.querySelector('[data-testid="connect-submit"]');
      const box = button.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return box.width > 0 && button.contains(hit);
    });
    assert.ok(reachable, "the connect button is covered");
    await click(app, '[data-testid="profiles-set-aside-close"]');
    await app.browser.waitUntil(
      async () => !(await app.browser.$('[data-testid="profiles-set-aside"]').isExisting()),
      { timeout: 45000, interval: 100, timeoutMsg: "the notice stayed after closing" },
    );
    assert.equal(readFileSync(join(folder, kept[0]), "utf8"), '{"profiles": [');
    assert.ok(!existsSync(join(folder, "profiles.json")));
  },
  {
    seed: (dirs) => {
      mkdirSync(join(dirs.data, "com.quorv.velmar"), { recursive: true });
      writeFileSync(join(dirs.data, "com.quorv.velmar", "profiles.json"), '{"profiles": [');
    },
  },
);
