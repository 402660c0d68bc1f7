// What the explorer tests set up around the harness's sshd: throw-away folders in a test user's home (owned by that
// user, as the server would make them) and a connected first tab.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

import {
  click,
  connectPage,
  connectedId,
  el,
  fillForm,
  pressKeys,
  submit,
  trustedHome,
  type,
} from "./page-driver.mjs";

const env = process.env;

export const sshdSkip =
  env.VELMAR_TEST_SSHD === "1" ? false : "no loopback sshd: run under tests/servers/sshd.sh as root";

export function homeOf(user) {
  return execFileSync("getent", ["passwd", user], { encoding: "utf8" }).split(":")[5];
}

/** Whether any process on this machine (the server's SFTP process included) has the file open. */
export function heldOpen(path) {
  const names = [path, `${path} (deleted)`];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    let fds;
    try {
      fds = readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue; // gone, or not ours to read
    }
    for (const fd of fds) {
      try {
        if (names.includes(readlinkSync(`/proc/${pid}/fd/${fd}`))) return true;
      } catch {
        // closed meanwhile
      }
    }
  }
  return false;
}

/** git as the test user, so that the repositories stay the user's own. */
export function gitAs(user, cwd, ...args) {
  return execFileSync("runuser", ["-u", user, "--", "git", "-C", cwd, ...args], {
    // git reads its own configuration from the user's home, not the harness's XDG folder, which the user cannot read.
    env: { ...process.env, HOME: homeOf(user), XDG_CONFIG_HOME: join(homeOf(user), ".config") },
  }).toString();
}

/** A fresh folder in the user's home holding the files (paths may have folders), all owned by the user. */
export function remoteFolder(user, name, files = {}) {
  const dir = join(homeOf(user), name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const [file, content] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, file)), { recursive: true });
    writeFileSync(join(dir, file), content);
  }
  execFileSync("chown", ["-R", `${user}:`, dir]);
  return dir;
}

/** The first tab connected as the key user, the server's key already trusted, once the explorer shows. */
export async function connectByKey(app) {
  await connectTrusted(app, { user: env.VELMAR_SSH_KEY_USER, auth: "key", keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519 });
}

/** The first tab connected to the harness's sshd with these form fields, its key already trusted, once the explorer shows. */
export async function connectTrusted(app, form) {
  await trustedHome(app);
  writeFileSync(join(app.dirs.home, ".ssh", "known_hosts"), readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS));
  await fillForm(app, { port: Number(env.VELMAR_SSHD_PORT), ...form });
  await submit(app);
  await connectedId(app);
  await el(app, '[data-testid="explorer-page"] [data-session-pane]');
}

/** The connect form of the focused tab filled for the password user and sent, once the explorer shows. */
export async function connectByPassword(app) {
  await fillForm(app, {
    user: env.VELMAR_SSH_PASSWORD_USER,
    port: Number(env.VELMAR_SSHD_PORT),
    auth: "password",
    secret: env.VELMAR_SSH_PASSWORD_PASSWORD,
  });
  await submit(app);
}

/** A new tab (mod+t) connected as the password user, once both tabs have their server pane. */
export async function openSecondTabByPassword(app) {
  await pressKeys(app, { key: "t", ctrlKey: true });
  await connectByPassword(app);
  await app.browser.waitUntil(
    async () => (await app.main.exec(() => document.querySelectorAll("[data-session-pane]").length)) === 2,
    { timeout: 20000, interval: 100, timeoutMsg: "the second tab did not connect" },
  );
}

export const ftpSkip =
  env.VELMAR_TEST_FTP === "1" ? false : "no loopback FTP servers: run under tests/servers/ftp.sh as root";

/** A fresh folder at the FTP user's root ("/name" on the servers) holding the files, all owned by that user. */
export function ftpFolder(name, files = {}) {
  const dir = join(env.VELMAR_FTP_ROOT, name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const [file, content] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, file)), { recursive: true });
    writeFileSync(join(dir, file), content);
  }
  execFileSync("chown", ["-R", `${env.VELMAR_FTP_USER}:`, dir]);
  return dir;
}

/** The FTP choice of the focused tab's connect form, filled for the FTP user on the port and sent. */
export async function connectFtp(app, { port = Number(env.VELMAR_FTP_PLAIN_PORT), password = env.VELMAR_FTP_PASSWORD } = {}) {
  await chooseFtp(app);
  await type(app, "connect-host", "127.0.0.1");
  await type(app, "connect-user", env.VELMAR_FTP_USER);
  await type(app, "connect-port", String(port));
  await type(app, "connect-password", password);
  await submit(app);
}

/** The connect form switched to FTP, once it shows the FTP password field. */
export async function chooseFtp(app) {
  await connectPage(app);
  await click(app, '[role="radiogroup"] [data-value="ftp"]');
  await el(app, '[data-testid="connect-password"] input');
}

/**
 * An FTPS profile for the FTP user on the TLS server, saved with its password through the bridge (the page makes FTPS
 * profiles only from saved ones) and shown in the servers list; returns its id.
 */
export async function saveFtpsProfile(app, name) {
  const port = Number(env.VELMAR_FTP_TLS_PORT);
  const id = `ftps://${env.VELMAR_FTP_USER}@127.0.0.1:${port}`;
  await connectPage(app);
  await app.main.value("profile_save", {
    profile: { id, name, host: "127.0.0.1", port, user: env.VELMAR_FTP_USER, hasSecret: true, protocol: "ftps", authMethod: "password" },
    secret: env.VELMAR_FTP_PASSWORD,
    migrateSecretFrom: null,
  });
  // Saved behind the page's back: it reloads the list when told, as when another window saves.
  await app.main.value("plugin:event|emit", { event: "flotte:profiles-changed", payload: { origin: "e2e" } });
  await click(app, '[data-testid="panel-servers"]');
  await el(app, `[data-profile="${id}"] [data-testid="server-row"]`);
  return id;
}

export const httpsSkip =
  env.VELMAR_TEST_HTTPS === "1" ? false : "no HTTPS test server: run under tests/servers/https.sh";

/** A fresh folder on the HTTPS test server: its path, its address, and the raw requests that reached it so far. */
export function httpsFolder(prefix) {
  const name = `${prefix}-${process.pid}-${Math.random().toString(36).slice(2, 10)}`;
  const dir = join(env.VELMAR_HTTPS_ROOT, name);
  mkdirSync(dir, { mode: 0o755 });
  const log = join(dir, "requests.log");
  return {
    dir,
    url: `https://127.0.0.1:${env.VELMAR_HTTPS_PORT}/${name}`,
    requests: () => (existsSync(log) ? readFileSync(log, "utf8") : ""),
  };
}
