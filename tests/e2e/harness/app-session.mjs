// One run of the real program under WebKitWebDriver: the driver starts the
// program, the session's first view is the main window, and every window the
// program opens later is another window handle of the same session.
import { execFile } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { remote } from 'webdriverio';

import { programBinary } from './binary.mjs';
import { awaitOrStop, childrenOf, descendantsOf, executableOf, stopTree, track, waitUntil } from './processes.mjs';
import { createUserDirs } from './user-dirs.mjs';
import { startDriver } from './webdriver.mjs';

export const ORIGIN = 'velmar://localhost';
export const PAGE_URL = `${ORIGIN}/`;
export const ARTIFACTS_DIR = fileURLToPath(new URL('../artifacts/', import.meta.url));

// Starting the sanitized program and its web process on two busy cores has taken more than 30 s: the limit is one
// only a hang reaches.
const SESSION_TIMEOUT_MS = 120000;
const run = promisify(execFile);

export function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took more than ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function safeFileName(text) {
  return text.replace(/[^A-Za-z0-9._-]+/g, '-').slice(0, 120);
}

// Runs in the page: records every event the host delivers, in order, and
// still hands it to the page's own bridge client, defined now or later.
function installEventRecorder() {
  if (window.__e2eEvents) return;
  const recorded = [];
  let pageHandler = window.__velmarEvent;
  const recorder = (name, payload) => {
    recorded.push({ name, payload });
    if (typeof pageHandler === 'function') return pageHandler(name, payload);
    return undefined;
  };
  Object.defineProperty(window, '__velmarEvent', {
    configurable: true,
    get: () => recorder,
    set: (handler) => {
      pageHandler = handler;
    },
  });
  window.__e2eEvents = recorded;
}

export class AppWindow {
  constructor(app, label, handle) {
    this.app = app;
    this.label = label;
    this.handle = handle;
  }

  get browser() {
    return this.app.browser;
  }

  async select() {
    await this.app.selectHandle(this.handle);
  }

  // Runs a function in this window's page (awaiting a promise it returns).
  async exec(fn, ...args) {
    await this.select();
    return this.browser.execute(fn, ...args);
  }

  // One bridge call: the envelope {ok, value} or {ok: false, error}. It
  // travels as text: WebdriverIO would take a returned object with an
  // `error` member for a driver error.
  async call(cmd, args = {}) {
    const text = await this.exec(
      (command, commandArgs) =>
        window.webkit.messageHandlers.ipc.postMessage({ cmd: command, args: commandArgs }).then(
          (envelope) => (typeof envelope === 'string' ? envelope : JSON.stringify(envelope)),
          (error) => JSON.stringify({ rejected: String(error) }),
        ),
      cmd,
      args,
    );
    return JSON.parse(text);
  }

  // The value of a call that must succeed.
  async value(cmd, args = {}) {
    const reply = await this.call(cmd, args);
    if (!reply || reply.ok !== true) {
      throw new Error(`${cmd} in window ${this.label} failed: ${JSON.stringify(reply)}`);
    }
    return reply.value;
  }

  // Reloads the page and returns once the new document has loaded. The old one is marked first: a reload takes
  // effect only after the call returns, so a check made at once could still be answered by the old page.
  async reload() {
    await this.exec(() => {
      window.__e2eBeforeReload = true;
      location.reload();
    });
    await this.browser.waitUntil(
      () =>
        this.browser.execute(
          () =>
            window.__e2eBeforeReload === undefined &&
            document.readyState === 'complete' &&
            typeof window.__VELMAR__ === 'object',
        ),
      { timeout: 45000, interval: 50, timeoutMsg: `the page of window ${this.label} did not come back from its reload` },
    );
  }

  async waitForPage() {
    await this.select();
    await this.browser.waitUntil(
      () => this.browser.execute(() => document.readyState === 'complete' && typeof window.__VELMAR__ === 'object'),
      { timeout: 45000, interval: 50, timeoutMsg: `the page of window ${this.label} did not finish loading` },
    );
  }

  // The trimmed text of the element with this data-testid, once it has one.
  async testIdText(testId, { timeout = 45000 } = {}) {
    await this.select();
    const element = await this.browser.$(`[data-testid="${testId}"]`);
    let text = '';
    await this.browser.waitUntil(
      async () => {
        if (!(await element.isExisting())) return false;
        text = (await element.getText()).trim();
        return text !== '';
      },
      { timeout, interval: 100, timeoutMsg: `no text in [data-testid="${testId}"] of window ${this.label}` },
    );
    return text;
  }

  async recordEvents() {
    await this.exec(installEventRecorder);
  }

  // Recorded events, optionally only those with this name.
  async events(name) {
    const all = JSON.parse(await this.exec(() => JSON.stringify(window.__e2eEvents ?? null)));
    if (all === null) throw new Error(`events are not recorded in window ${this.label}: call recordEvents() first`);
    return name === undefined ? all : all.filter((event) => event.name === name);
  }

  async waitForEvents(name, { count = 1, timeout = 45000 } = {}) {
    let found = [];
    await this.browser.waitUntil(
      async () => {
        found = await this.events(name);
        return found.length >= count;
      },
      { timeout, interval: 50, timeoutMsg: `window ${this.label} did not receive ${count} "${name}" event(s)` },
    );
    return found;
  }

  async rect() {
    await this.select();
    return this.browser.getWindowRect();
  }
}

export class App {
  constructor(display) {
    this.display = display;
    this.windows = new Map();
    this.currentHandle = null;
    this.closed = false;
    this.flushCount = 0;
  }

  // `launch(dirs, display)` may name another program file (a copy the test may replace) and extra environment variables.
  async start(seed = null, launch = null) {
    this.dirs = createUserDirs();
    seed?.(this.dirs);
    const { binary = programBinary(), env: extraEnv = {} } = launch?.(this.dirs, this.display) ?? {};
    this.logFile = join(this.dirs.root, 'program.log');
    writeFileSync(this.logFile, '');
    const env = {
      ...process.env,
      ...this.dirs.env,
      DISPLAY: this.display,
      GDK_BACKEND: 'x11',
      NO_AT_BRIDGE: '1',
      // A session bus that is not there: no D-Bus autolaunch, whose daemons
      // would outlive the run, and nothing of the user's desktop is reached.
      // Under tests/servers/secret_service.sh the private bus with its keyring is passed on instead.
      DBUS_SESSION_BUS_ADDRESS:
        process.env.VELMAR_TEST_SECRET_SERVICE === '1' && process.env.DBUS_SESSION_BUS_ADDRESS
          ? process.env.DBUS_SESSION_BUS_ADDRESS
          : `unix:path=${join(this.dirs.root, 'no-session-bus')}`,
      MESA_SHADER_CACHE_DISABLE: 'true',
      // A GLib critical (a WebKit reply answered twice, a freed object used) ends the program and fails the test.
      G_DEBUG: 'fatal-criticals',
      ...extraEnv,
    };
    delete env.WAYLAND_DISPLAY;
    this.driver = await startDriver({ env, logFile: this.logFile });

    this.browser = await withTimeout(
      remote({
        hostname: '127.0.0.1',
        port: this.driver.port,
        path: '/',
        logLevel: 'silent',
        // A retried new-session request would start a second program.
        connectionRetryCount: 0,
        connectionRetryTimeout: SESSION_TIMEOUT_MS,
        capabilities: {
          browserName: 'velmar',
          'wdio:enforceWebDriverClassic': true,
          'webkitgtk:browserOptions': { binary, args: ['--automation'] },
        },
      }),
      SESSION_TIMEOUT_MS + 5000,
      'creating the WebDriver session',
    );
    this.program = this.findProgram(binary);
    track(this.program);

    const handle = await this.browser.getWindowHandle();
    this.currentHandle = handle;
    const main = new AppWindow(this, 'main', handle);
    this.windows.set('main', main);
    if ((await this.browser.getUrl()) !== PAGE_URL) await this.browser.url(PAGE_URL);
    await main.waitForPage();
    const label = await this.browser.execute(() => window.__VELMAR__.label);
    if (label !== 'main') throw new Error(`the session's first view is window ${label}, not main`);
    return this;
  }

  findProgram(binary) {
    const children = childrenOf(this.driver.ref.pid).filter((ref) => executableOf(ref) === binary);
    if (children.length !== 1) {
      throw new Error(`expected one program started by the driver, found ${children.length}`);
    }
    return children[0];
  }

  get main() {
    return this.windows.get('main');
  }

  window(label) {
    const found = this.windows.get(label);
    if (!found) throw new Error(`window ${label} is not known; wait for it with waitForWindow()`);
    return found;
  }

  async selectHandle(handle) {
    if (this.currentHandle === handle) return;
    await this.browser.switchToWindow(handle);
    this.currentHandle = handle;
  }

  async handles() {
    return this.browser.getWindowHandles();
  }

  // Waits for the driver to list the window with this label, with its page loaded.
  async waitForWindow(label, { timeout = 45000 } = {}) {
    await waitUntil(
      async () => {
        for (const handle of await this.handles()) {
          if ([...this.windows.values()].some((known) => known.handle === handle)) continue;
          await this.selectHandle(handle);
          const found = await this.browser.execute(() => window.__VELMAR__?.label ?? null);
          if (found) this.windows.set(found, new AppWindow(this, found, handle));
        }
        return this.windows.has(label);
      },
      { timeoutMs: timeout, intervalMs: 100, message: `window ${label} did not appear in the driver's window handles` },
    );
    const found = this.windows.get(label);
    await found.waitForPage();
    return found;
  }

  // Events to one window arrive in the order they were sent: once a marker
  // emitted now has reached every recording window, so has everything sent
  // before it, and a test can check that something did not arrive.
  async flushEvents() {
    const marker = `e2e:flush:${++this.flushCount}`;
    await this.main.value('plugin:event|emit', { event: marker, payload: null });
    for (const appWindow of this.windows.values()) {
      if (await appWindow.exec(() => Array.isArray(window.__e2eEvents))) await appWindow.waitForEvents(marker);
    }
  }

  // What the program (and the driver) wrote to stdout and stderr so far.
  programOutput() {
    return readFileSync(this.logFile, 'utf8');
  }

  async waitForOutput(text, { timeout = 45000 } = {}) {
    await waitUntil(() => this.programOutput().includes(text), {
      timeoutMs: timeout,
      message: () => `the program did not write ${JSON.stringify(text)}; it wrote:\n${this.programOutput()}`,
    });
  }

  // Addresses the program handed to the desktop's opener during this run.
  openedUrls() {
    return existsSync(this.dirs.openedLog) ? readFileSync(this.dirs.openedLog, 'utf8').split('\n').filter(Boolean) : [];
  }

  async waitForOpenedUrl(url, { timeout = 45000 } = {}) {
    await waitUntil(() => this.openedUrls().includes(url), {
      timeoutMs: timeout,
      message: () => `the desktop opener was not asked for ${url}; it got ${JSON.stringify(this.openedUrls())}`,
    });
  }

  // A picture of the whole display, taken while the windows still exist.
  async saveScreenshot(testName) {
    mkdirSync(ARTIFACTS_DIR, { recursive: true });
    const file = join(ARTIFACTS_DIR, `${safeFileName(testName)}.png`);
    try {
      await run('import', ['-display', this.display, '-window', 'root', file], { timeout: 45000 });
    } catch (error) {
      if (this.browser) await withTimeout(this.browser.saveScreenshot(file), 10000, 'the driver screenshot');
      else throw error;
    }
    return file;
  }

  saveProgramLog(testName) {
    if (!this.logFile || !existsSync(this.logFile)) return null;
    mkdirSync(ARTIFACTS_DIR, { recursive: true });
    const file = join(ARTIFACTS_DIR, `${safeFileName(testName)}.program.log`);
    copyFileSync(this.logFile, file);
    return file;
  }

  // Always runs to the end: session, program, driver, folders.
  async close() {
    if (this.closed) return;
    this.closed = true;
    const problems = [];
    // Without a session the program may still have been started. It may end
    // by itself once its session is deleted, and its web processes outlive
    // it for a moment: they are looked up now, while it still runs.
    const programs = this.program ? [this.program] : this.driver ? childrenOf(this.driver.ref.pid) : [];
    const helpers = programs.flatMap((ref) => descendantsOf(ref));
    for (const ref of [...programs, ...helpers]) track(ref);
    if (this.browser) {
      try {
        await withTimeout(this.browser.deleteSession(), 45000, 'deleting the session');
      } catch (error) {
        // Deleting the session is answered "no such window" once our window has
        // gone with it; the program is stopped below either way.
        if (!/no such window/i.test(String(error?.message))) problems.push(error);
      }
    }
    try {
      for (const ref of programs) await stopTree(ref);
      await awaitOrStop(helpers);
    } catch (error) {
      problems.push(error);
    }
    try {
      if (this.driver) await this.driver.stop();
    } catch (error) {
      problems.push(error);
    }
    if (problems.length > 0) throw new AggregateError(problems, 'cleaning up the program run failed');
  }

  removeFolders() {
    this.keepLogsForScan();
    this.dirs?.remove();
  }

  // Under tests/servers/password_scan.sh, what the program wrote (its output and its log folder) is kept for the
  // scan for test secrets that ends the run.
  keepLogsForScan() {
    const keep = process.env.VELMAR_E2E_LOG_DIR;
    if (!keep || !this.dirs) return;
    const into = join(keep, basename(this.dirs.root));
    mkdirSync(into, { recursive: true });
    if (existsSync(this.logFile)) copyFileSync(this.logFile, join(into, 'program.log'));
    if (existsSync(this.dirs.state)) cpSync(this.dirs.state, join(into, 'state'), { recursive: true });
  }
}
