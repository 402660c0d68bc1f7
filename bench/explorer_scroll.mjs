// A 10,000-entry server folder in the explorer of the real window: the list is scrolled STEP px per frame (default
// 120) for 400 frames while the page records the time between painted frames. Prints the idle frame interval, the
// same scroll on a plain list of 10,000 static rows laid over the pane (what the web view itself costs), then the
// pane's median and 99th-percentile frame intervals and the share of frames over 25 ms (dropped at 60 Hz).
// Run through explorer_scroll.sh (it starts the loopback sshd).
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { App } from "../tests/e2e/harness/app-session.mjs";
import { startXvfb } from "../tests/e2e/harness/xvfb.mjs";
import {
  connectedId,
  el,
  fillForm,
  submit,
  trustedHome,
  walkTo,
} from "../tests/e2e/harness/page-driver.mjs";

const env = process.env;
/** Pixels scrolled per frame: 120 is a fast wheel (about 7,000 px a second). */
const STEP_PX = Number(env.STEP ?? 120) || 120;
const user = env.VELMAR_SSH_KEY_USER;
const home = execFileSync("getent", ["passwd", user], {
  encoding: "utf8",
}).split(":")[5];
const folder = join(home, "bench-10000");
rmSync(folder, { recursive: true, force: true });
mkdirSync(folder);
for (let index = 0; index < 10000; index++)
  writeFileSync(
    join(folder, `entry-${String(index).padStart(5, "0")}.txt`),
    "",
  );
execFileSync("chown", ["-R", `${user}:`, folder]);

const xvfb = await startXvfb();
const app = new App(xvfb.display);
try {
  await app.start();
  await trustedHome(app);
  writeFileSync(
    join(app.dirs.home, ".ssh", "known_hosts"),
    readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS),
  );
  await fillForm(app, {
    user,
    port: Number(env.VELMAR_SSHD_PORT),
    auth: "key",
    keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
  });
  await submit(app);
  await connectedId(app);
  await el(app, '[data-session-pane] [data-testid="server-list"]');
  await walkTo(app, folder);
  await el(app, '[data-session-pane] [data-entry="entry-00000.txt"]');

  const idle = await app.main.exec(
    () =>
      new Promise((resolve) => {
        const intervals = [];
        let last = performance.now();
        const tick = (now) => {
          intervals.push(now - last);
          last = now;
          if (intervals.length < 120) requestAnimationFrame(tick);
          else resolve(intervals.slice(5));
        };
        requestAnimationFrame(tick);
      }),
  );
  const idleSorted = [...idle].sort((a, b) => a - b);
  console.log(
    `idle frame interval median ${idleSorted[Math.floor(idleSorted.length / 2)].toFixed(1)} ms`,
  );
  const frames = await app.main.exec(
    (stepPx) =>
      new Promise((resolve) => {
        const list = document.querySelector(
          '[data-session-pane] [data-testid="server-list"]',
        );
        const intervals = [];
        let last = performance.now();
        let step = 0;
        const tick = (now) => {
          intervals.push(now - last);
          last = now;
          list.scrollTop = (step * stepPx) % list.scrollHeight;
          step += 1;
          if (step < 400) requestAnimationFrame(tick);
          else resolve(intervals.slice(5));
        };
        requestAnimationFrame(tick);
      }),
    STEP_PX,
  );
  // The same scroll on a plain list of 10,000 text rows laid over the pane: what the web view itself costs.
  const plain = await app.main.exec(
    (stepPx) =>
      new Promise((resolve) => {
        const pane = document.querySelector(
          '[data-session-pane] [data-testid="server-list"]',
        );
        const box = pane.getBoundingClientRect();
        const list = document.createElement("div");
        Object.assign(list.style, {
          position: "fixed",
          left: `${box.left}px`,
          top: `${box.top}px`,
          width: `${box.width}px`,
          height: `${box.height}px`,
          overflow: "auto",
          background: "white",
          zIndex: 9999,
          font: "13px sans-serif",
        });
        list.innerHTML = Array.from(
          { length: 10000 },
          (_, i) =>
            `<div style="height:26px;display:flex;gap:8px;align-items:center"><span>entry-${i}.txt</span><span>644</span><span>0 o</span></div>`,
        ).join("");
        document.body.append(list);
        const intervals = [];
        let last = performance.now();
        let step = 0;
        const tick = (now) => {
          intervals.push(now - last);
          last = now;
          list.scrollTop = (step * stepPx) % list.scrollHeight;
          step += 1;
          if (step < 400) requestAnimationFrame(tick);
          else {
            list.remove();
            resolve(intervals.slice(5));
          }
        };
        requestAnimationFrame(tick);
      }),
    STEP_PX,
  );
  const plainOver = (100 * plain.filter((f) => f > 25).length) / plain.length;
  console.log(
    `plain list of 10,000 rows in the same view: frames over 25 ms ${plainOver.toFixed(1)} %`,
  );
  const sorted = [...frames].sort((a, b) => a - b);
  const at = (q) =>
    sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const drawn = await app.main.exec(
    () =>
      document.querySelectorAll(
        '[data-session-pane] [data-testid="server-row"]',
      ).length,
  );
  console.log(
    `frames: ${frames.length}, rows drawn at once: ${drawn} of 10000`,
  );
  console.log(
    `frame interval median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms`,
  );
  console.log(
    `frames over 25 ms: ${((100 * frames.filter((f) => f > 25).length) / frames.length).toFixed(1)} %`,
  );
} finally {
  await app.close().catch(() => {});
  app.removeFolders();
  await xvfb.stop();
  rmSync(folder, { recursive: true, force: true });
}
