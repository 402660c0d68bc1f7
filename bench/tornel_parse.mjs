// Parsing a 300-line crontab as the Tornel page does on each one-second tick: 50 lines that never match and 20 on
// 29 February among managed and foreign lines, every entry worded with its next run. Beside it, the plain walk minute
// by minute over a year for one line, the naive way the next run could be found. Prints the medians; the goal for
// the parse is 8 ms (half a frame). Run from the repository: node bench/tornel_parse.mjs (after npm ci in web/).
import { build } from "../web/node_modules/esbuild/lib/main.js";
import { fileURLToPath } from "node:url";

const RUNS = Number(process.env.RUNS ?? 41);
const GOAL_MS = 8;
const entry = fileURLToPath(new URL("../web/src/app/tornel/crontab-model.ts", import.meta.url));
const bundled = await build({ entryPoints: [entry], bundle: true, format: "esm", write: false, platform: "node" });
const model = await import(`data:text/javascript;base64,${Buffer.from(bundled.outputFiles[0].text).toString("base64")}`);
const { parseCrontab, taskCommand, logPathOf } = model;

const root = "/home/ana/scripts";
const lines = ["MAILTO=ops@example.org", "SHELL=/bin/sh", ""];
for (let i = 0; lines.length < 303; i++) {
  const script = `${root}/cat${i % 7}/job-${i}.sh`;
  if (i < 50) lines.push(`0 0 31 2 * ${taskCommand(script, logPathOf(root, script))}`);
  else if (i < 70) lines.push(`30 6 29 2 * ${taskCommand(script, logPathOf(root, script), { args: "--leap" })}`);
  else if (i % 3 === 0) lines.push(`*/${(i % 9) + 2} * * * 1-5 /usr/local/bin/foreign-${i} --quiet`);
  else lines.push(`${i % 60} ${i % 24} * * * ${taskCommand(script, logPathOf(root, script), { flock: true })}`);
}
const text = lines.join("\n") + "\n";

function median(fn) {
  const times = [];
  fn();
  for (let run = 0; run < RUNS; run++) {
    const start = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

/** The plain walk: every minute of the next 366 days tested against the five fields of "30 6 29 2 *". */
function plainWalk(now) {
  const match = (d) => d.getMinutes() === 30 && d.getHours() === 6 && d.getDate() === 29 && d.getMonth() === 1;
  for (let t = now - (now % 60000) + 60000, end = now + 366 * 86400000; t < end; t += 60000) {
    if (match(new Date(t))) return t;
  }
  return null;
}

const now = Date.now();
let count = 0;
const parse = median(() => (count = parseCrontab(text, root, now, null, "fr").length));
const walk = median(() => plainWalk(now));
console.log(`parseCrontab of ${lines.length} lines (${count} entries): median ${parse.toFixed(2)} ms, goal ${GOAL_MS} ms: ${parse <= GOAL_MS ? "met" : "not met"}`);
console.log(`plain minute walk of one 29 February line over 366 days: median ${walk.toFixed(2)} ms`);
