// Keystroke to painted colouring in the preview of the real window: a 20,000-line TypeScript file and a JSON file
// of about 200,000 characters (both under the colouring limit of 200,000 characters, so each keystroke is coloured
// again), opened from the loopback sshd and typed into KEYS times (default 40) through the driver, a real key
// event each. One sample runs from the key's event in the page to the first moment after the frame that paints the
// new colour layer (a message posted from that frame's callback). Prints median and 95th percentile beside the
// goals (≤ 50 ms, ≤ 80 ms), or says that the preview stopped colouring the text (a colouring over 40 ms drops it).
// Run through preview_typing.sh (it starts the loopback sshd).
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { App } from "../tests/e2e/harness/app-session.mjs";
import { startXvfb } from "../tests/e2e/harness/xvfb.mjs";
import { connectedId, el, endClickRun, fillForm, serverRow, submit, trustedHome, walkTo } from "../tests/e2e/harness/page-driver.mjs";

const env = process.env;
const KEYS = Number(env.KEYS ?? 40) || 40;
const WARM_UP = 3;
const GOAL_MEDIAN_MS = 50;
const GOAL_P95_MS = 80;
const PANEL = '[data-dock-panel="preview"]';
const EDITOR = `${PANEL} [data-testid="preview-editor"]`;
const LAYER = `${PANEL} [data-testid="preview-colour"]`;

/** 20,000 short lines of TypeScript: under 200,000 characters, so the whole file is coloured. */
function typescriptText() {
  const cycle = ["let a = 1;", "f(a);", "}", "if (a) {", "return b;", "// x", "const s = 'q';", "type T = 1;"];
  return Array.from({ length: 20000 }, (_, index) => cycle[index % cycle.length]).join("\n") + "\n";
}

/** Pretty-printed JSON of about 199,800 characters (room left for the keys typed). */
function jsonText() {
  const items = [];
  let text = "[]";
  for (let index = 0; ; index++) {
    items.push({ id: index, name: `item-${index}`, active: index % 3 === 0, score: index * 1.5, tags: ["a", "b"] });
    const next = JSON.stringify(items, null, 2) + "\n";
    if (next.length > 199800) break;
    text = next;
  }
  return text;
}

const files = [
  { name: "big.ts", text: typescriptText(), caretAfter: (text) => text.indexOf("let a", text.length / 2) + 5 },
  { name: "big.json", text: jsonText(), caretAfter: (text) => text.indexOf('"item-', text.length / 2) + 6 },
];

const user = env.VELMAR_SSH_KEY_USER;
const home = execFileSync("getent", ["passwd", user], { encoding: "utf8" }).split(":")[5];
const folder = join(home, "bench-preview-typing");
rmSync(folder, { recursive: true, force: true });
mkdirSync(folder);
for (const file of files) writeFileSync(join(folder, file.name), file.text);
execFileSync("chown", ["-R", `${user}:`, folder]);

const coloured = (app) =>
  app.main.exec((selector) => document.querySelector(selector)?.classList.contains("coloured") === true, EDITOR);

/** Arms the page for one key: resolves with the time from its key event to the frame that paints the colouring. */
function arm(app) {
  return app.main.exec(
    (editorSelector, layerSelector) => {
      const editor = document.querySelector(editorSelector);
      const layer = document.querySelector(layerSelector);
      window.__benchSample = new Promise((resolve) => {
        let down = null;
        editor.addEventListener(
          "keydown",
          (event) => {
            // The event's own time when it shares the page clock, else the moment the page sees it.
            const now = performance.now();
            down = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
          },
          { once: true, capture: true },
        );
        const observer = new MutationObserver(() => {
          if (down === null) return;
          observer.disconnect();
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve(performance.now() - down);
            channel.port2.postMessage(0);
          });
        });
        observer.observe(layer, { childList: true, characterData: true, subtree: true });
      });
    },
    EDITOR,
    LAYER,
  );
}

const xvfb = await startXvfb();
const app = new App(xvfb.display);
const results = [];
try {
  await app.start();
  await trustedHome(app);
  writeFileSync(join(app.dirs.home, ".ssh", "known_hosts"), readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS));
  await fillForm(app, { user, port: Number(env.VELMAR_SSHD_PORT), auth: "key", keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519 });
  await submit(app);
  await connectedId(app);
  await el(app, '[data-session-pane] [data-testid="server-list"]');
  await walkTo(app, folder);

  for (const file of files) {
    await endClickRun(app);
    await (await el(app, serverRow(file.name))).doubleClick();
    await el(app, `${PANEL} [data-testid="preview-tab"][data-path="${folder}/${file.name}"]`);
    await app.browser.waitUntil(
      async () => (await app.main.exec((selector) => document.querySelector(selector)?.value.length ?? 0, EDITOR)) === file.text.length,
      { timeout: 60000, interval: 100, timeoutMsg: `${file.name} did not open` },
    );
    // The colouring of the text as it loads: absent when it took over the budget.
    await app.browser.waitUntil(
      async () => (await app.main.exec((selector) => document.querySelector(selector)?.childElementCount ?? 0, LAYER)) > 0 || !(await coloured(app)),
      { timeout: 60000, interval: 100 },
    );
    if (!(await coloured(app))) {
      results.push({ name: file.name, chars: file.text.length, dropped: "at load" });
      continue;
    }
    await app.main.exec(
      (selector, at) => {
        const editor = document.querySelector(selector);
        editor.focus();
        editor.setSelectionRange(at, at);
      },
      EDITOR,
      file.caretAfter(file.text),
    );
    const samples = [];
    let dropped = null;
    for (let key = 0; key < KEYS; key++) {
      await arm(app);
      // Two letters in turn: the driver's key actions lose the second of two alike in the web view.
      await app.browser.keys(key % 2 === 0 ? "x" : "y");
      const sample = await app.main.exec(() => window.__benchSample);
      if (!(await coloured(app))) {
        dropped = `after ${key + 1} keys`;
        break;
      }
      if (key >= WARM_UP) samples.push(sample);
    }
    if (dropped) {
      results.push({ name: file.name, chars: file.text.length, dropped });
      continue;
    }
    samples.sort((a, b) => a - b);
    const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
    results.push({ name: file.name, chars: file.text.length, count: samples.length, median: at(0.5), p95: at(0.95) });
  }
} finally {
  await app.close().catch(() => {});
  app.removeFolders();
  await xvfb.stop();
  rmSync(folder, { recursive: true, force: true });
}

const verdict = (value, goal) => (value <= goal ? "met" : "not met");
for (const result of results) {
  const head = `${result.name} (${result.chars} characters)`;
  if (result.dropped) {
    console.log(`${head}: the preview stopped colouring ${result.dropped} (a colouring took over 40 ms)`);
    continue;
  }
  console.log(
    `${head}: ${result.count} keys, keystroke to painted colouring median ${result.median.toFixed(1)} ms ` +
      `(goal ≤ ${GOAL_MEDIAN_MS}: ${verdict(result.median, GOAL_MEDIAN_MS)}), ` +
      `p95 ${result.p95.toFixed(1)} ms (goal ≤ ${GOAL_P95_MS}: ${verdict(result.p95, GOAL_P95_MS)})`,
  );
}
