// Filtering the command palette over a 10,000-entry server folder in the real window: each run sets a new query in
// the palette's field as typed input and times, in the page, from that keystroke to the first painted frame that
// shows the filtered list. Prints the median of RUNS (default 20) beside the goal of 50 ms.
// Run through palette_filter.sh (it starts the loopback sshd).
import { rmSync } from "node:fs";

import { App } from "../tests/e2e/harness/app-session.mjs";
import { startXvfb } from "../tests/e2e/harness/xvfb.mjs";
import { el, pressKeys, walkTo } from "../tests/e2e/harness/page-driver.mjs";
import {
  connectByKey,
  remoteFolder,
} from "../tests/e2e/harness/server-fixtures.mjs";

const env = process.env;
const RUNS = Number(env.RUNS ?? 20) || 20;
const GOAL_MS = 50;
const entries = Object.fromEntries(
  Array.from({ length: 10000 }, (_, index) => [
    `entry-${String(index).padStart(5, "0")}.txt`,
    "",
  ]),
);
const folder = remoteFolder(
  env.VELMAR_SSH_KEY_USER,
  "bench-palette-10000",
  entries,
);

const xvfb = await startXvfb();
const app = new App(xvfb.display);
try {
  await app.start();
  await connectByKey(app);
  await walkTo(app, folder);
  await el(app, '[data-session-pane] [data-entry="entry-00000.txt"]');
  await pressKeys(app, { key: "k", ctrlKey: true });
  await el(app, '[data-testid="palette-field"]');

  // Each query names other entries, so every run filters the whole list again: "entry-0" + a run's digit pair
  // leaves 100 rows, the empty query all of them (the first of each group drawn).
  const times = [];
  for (let run = 0; run < RUNS + 1; run++) {
    const query =
      run % 2 === 0 ? `entry-0${String(run % 100).padStart(2, "0")}` : "";
    const elapsed = await app.main.exec(
      (text) =>
        new Promise((resolve, reject) => {
          const field = document.querySelector('[data-testid="palette-field"]');
          const wanted = text === "" ? null : `file:${text}`;
          const start = performance.now();
          field.value = text;
          field.dispatchEvent(new Event("input", { bubbles: true }));
          const shown = () => {
            const rows = [
              ...document.querySelectorAll('[data-testid="palette-row"]'),
            ];
            if (wanted === null)
              return rows.some((row) => row.dataset.command === "refresh");
            return (
              rows.length > 0 &&
              rows.every((row) => row.dataset.command.startsWith(wanted))
            );
          };
          const frame = () => {
            if (performance.now() - start > 10000)
              reject(new Error(`the list for "${text}" never showed`));
            else if (shown()) resolve(performance.now() - start);
            else requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);
        }),
      query,
    );
    // The first run warms the page up.
    if (run > 0) times.push(elapsed);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(
    `palette filtering over 10,000 entries, keystroke to drawn list: median ${median.toFixed(1)} ms of ${times.length}, max ${times.at(-1).toFixed(1)} ms, goal ${GOAL_MS} ms: ${median <= GOAL_MS ? "met" : "not met"}`,
  );
} finally {
  await app.close().catch(() => {});
  app.removeFolders();
  await xvfb.stop();
  rmSync(folder, { recursive: true, force: true });
}
