// Start-up of the real window under Xvfb, against the loopback test sshd. Run through startup.sh.
//
// First paint: the program started directly (no driver), RUNS times after a warm-up, all runs on one user folder
// (an ordinary launch: web storage and caches already there). It is the time from the process start (the kernel's
// start time) to the connect page's first painted frame: the page waits for the connect page's element, then for
// the frame that draws it (the next frame's callback runs once it is painted); the program prints it as
// "first-paint-ms" when VELMAR_STARTUP_PROBE is set, with the marks on the way.
//
// Memory: the program started by WebKitWebDriver (as in the end-to-end tests), one window, one connection to the
// sshd with the folder it opens on listed, once the sum has settled: PSS (and RSS) from /proc/<pid>/smaps_rollup of the
// program and every process it started (web process, network process, their sandbox helpers).
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { App } from '../tests/e2e/harness/app-session.mjs';
import { programBinary } from '../tests/e2e/harness/binary.mjs';
import { descendantsOf, executableOf, processRef, stopTree, track, waitUntil } from '../tests/e2e/harness/processes.mjs';
import { createUserDirs } from '../tests/e2e/harness/user-dirs.mjs';
import { startXvfb } from '../tests/e2e/harness/xvfb.mjs';
import { el, SHOWN_PANE } from '../tests/e2e/harness/page-driver.mjs';
import { connectByKey } from '../tests/e2e/harness/server-fixtures.mjs';

const env = process.env;
const RUNS = Math.max(1, Number(env.RUNS ?? 5) || 5);
const GOALS = { paintMs: 500, pssMb: 150, paintRatio: 1.2, pssRatio: 1.15 };
// ONLY=paint or ONLY=memory runs one half.
const ONLY = env.ONLY ?? '';
// The session bus a desktop always has (startup.sh runs the bench under one); NO_SESSION_BUS=1 starts the program
// with a bus address that leads nowhere, as the end-to-end tests do.
const SESSION_BUS = env.NO_SESSION_BUS === '1' ? null : (env.DBUS_SESSION_BUS_ADDRESS ?? null);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}

function verdict(value, goal) {
  return value <= goal ? 'met' : 'not met';
}

function programEnv(dirs, display) {
  return {
    ...process.env,
    ...dirs.env,
    DISPLAY: display,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    DBUS_SESSION_BUS_ADDRESS: SESSION_BUS ?? `unix:path=${join(dirs.root, 'no-session-bus')}`,
    MESA_SHADER_CACHE_DISABLE: 'true',
    VELMAR_STARTUP_PROBE: '1',
  };
}

// One direct launch: the marks the program printed, once it printed the first paint. `whilePainted(ref)` runs
// before the program is stopped (the bare window's memory is read there).
async function launchOnce(binary, dirs, display, whilePainted = null) {
  const child = spawn(binary, [], { env: programEnv(dirs, display), stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  // velmar prints its marks on standard error, the bare window on standard output.
  child.stderr.on('data', (chunk) => {
    output += chunk;
  });
  child.stdout.on('data', (chunk) => {
    output += chunk;
  });
  await new Promise((resolve, reject) => {
    child.once('spawn', resolve);
    child.once('error', reject);
  });
  const ref = processRef(child.pid);
  track(ref);
  const marks = {};
  try {
    await waitUntil(() => /first-paint-ms \d+/.test(output) || /startup-probe failed/.test(output), {
      timeoutMs: 60000,
      intervalMs: 10,
      message: () => `no first paint within 60 s; the program wrote:\n${output}`,
    });
    if (/startup-probe failed/.test(output)) throw new Error(`the probe failed:\n${output}`);
    if (whilePainted) marks.memory = await whilePainted(ref);
  } finally {
    await stopTree(ref);
  }
  for (const [, name, ms] of output.matchAll(/startup-mark (\S+) (-?\d+)/g)) marks[name] = Number(ms);
  marks['first-paint'] = Number(/first-paint-ms (\d+)/.exec(output)[1]);
  return marks;
}

function memoryOf(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
  return { rss: field('Rss'), pss: field('Pss') };
}

function kindOf(ref) {
  const name = executableOf(ref).split('/').at(-1);
  if (/WebKitWebProcess/.test(name)) return 'web';
  if (/WebKitNetworkProcess/.test(name)) return 'network';
  return name || 'other';
}

// KiB per process of the program's tree, the program first.
function treeMemory(program) {
  const parts = [];
  for (const ref of [program, ...descendantsOf(program)]) {
    try {
      parts.push({ kind: ref === program ? 'program' : kindOf(ref), ...memoryOf(ref.pid) });
    } catch {
      // gone in between
    }
  }
  return parts;
}

const sum = (parts, key) => parts.reduce((total, part) => total + part[key], 0);

// The tree's memory once three readings 250 ms apart agree within 1 %.
async function settledMemory(program) {
  const readings = [];
  let parts = [];
  await waitUntil(
    async () => {
      parts = treeMemory(program);
      readings.push(sum(parts, 'pss'));
      const last = readings.slice(-3);
      return last.length === 3 && Math.max(...last) - Math.min(...last) <= Math.max(...last) * 0.01;
    },
    { timeoutMs: 60000, intervalMs: 250, message: () => `memory did not settle: ${readings.join(', ')} KiB` },
  );
  return parts;
}

// One driven window with one connection; memory once three readings 250 ms apart agree within 1 %.
async function connectedMemory(binary, display) {
  const app = new App(display);
  try {
    await app.start(null, () => ({ binary, env: SESSION_BUS ? { DBUS_SESSION_BUS_ADDRESS: SESSION_BUS } : {} }));
    await connectByKey(app);
    // The folder the connection opens on, listed.
    await el(app, `${SHOWN_PANE} [data-testid="server-row"]`);
    return await settledMemory(app.program);
  } finally {
    await app.close();
    app.removeFolders();
  }
}


// Several programs (COMPARE, more paths separated by ':') alternate run by run, each with its own table.
const binaries = [programBinary(), ...(env.COMPARE ? env.COMPARE.split(':').filter(Boolean) : [])];
// The engine's floor, in the same runs: a bare window painting a static page (bench/bare_window.c, built with the
// benches beside the program), or BARE_WINDOW.
const BARE = env.BARE_WINDOW ?? join(dirname(binaries[0]), 'bench', 'bare_window');
if (!existsSync(BARE)) throw new Error(`no bare window at ${BARE}: build the release preset with its benches`);
const bare = { paints: [], memories: [] };
const mb = (kib) => Math.round(kib / 1024);
const xvfb = await startXvfb();
try {
  const paints = binaries.map(() => []);
  const memories = binaries.map(() => []);
  const dirs = binaries.map(() => createUserDirs());
  for (let run = 0; run <= RUNS && ONLY !== 'memory'; run++) {
    for (const [index, binary] of binaries.entries()) {
      const marks = await launchOnce(binary, dirs[index], xvfb.display);
      if (run > 0) paints[index].push(marks);
    }
    const bareDirs = createUserDirs();
    const marks = await launchOnce(BARE, bareDirs, xvfb.display, ONLY === 'paint' ? null : settledMemory);
    bareDirs.remove();
    if (run > 0) {
      bare.paints.push(marks['first-paint']);
      if (marks.memory) bare.memories.push(sum(marks.memory, 'pss'));
    }
  }
  for (const folder of dirs) folder.remove();
  for (let run = 0; run <= RUNS && ONLY !== 'paint'; run++) {
    for (const [index, binary] of binaries.entries()) {
      const parts = await connectedMemory(binary, xvfb.display);
      if (run > 0) memories[index].push(parts);
    }
  }

  for (const [index, binary] of binaries.entries()) {
    console.log(
      `velmar start-up, ${RUNS} runs after a warm-up (${binary}), ${SESSION_BUS ? 'under a session bus' : 'no session bus'}`,
    );
    console.log('| measure | median | runs | goal | |');
    console.log('|---|---|---|---|---|');
    const runs = paints[index];
    if (runs.length > 0) {
      const each = runs.map((marks) => marks['first-paint']);
      const paint = median(each);
      console.log(
        `| first paint (process start to the connect page's first frame) | ${paint} ms | ${each.join(', ')} | ≤ ${GOALS.paintMs} ms | ${verdict(paint, GOALS.paintMs)} |`,
      );
      const floor = median(bare.paints);
      const ratio = paint / floor;
      console.log(
        `| the bare window's first paint, same runs | ${floor} ms | ${bare.paints.join(', ')} | | |`,
      );
      console.log(
        `| first paint against the bare window | ${ratio.toFixed(2)}× | | ≤ ${GOALS.paintRatio}× | ${verdict(ratio, GOALS.paintRatio)} |`,
      );
    }
    const parts = memories[index];
    if (parts.length > 0) {
      const pss = parts.map((tree) => mb(sum(tree, 'pss')));
      const rss = parts.map((tree) => mb(sum(tree, 'rss')));
      console.log(
        `| PSS, one window, one connection (program + web processes) | ${median(pss)} MB | ${pss.join(', ')} | ≤ ${GOALS.pssMb} MB | ${verdict(median(pss), GOALS.pssMb)} |`,
      );
      console.log(`| RSS, the same | ${median(rss)} MB | ${rss.join(', ')} | | |`);
      if (bare.memories.length > 0) {
        const floor = bare.memories.map(mb);
        const ratio = median(pss) / median(floor);
        console.log(`| PSS of the bare window (painted, idle) | ${median(floor)} MB | ${floor.join(', ')} | | |`);
        console.log(
          `| PSS against the bare window | ${ratio.toFixed(2)}× | | ≤ ${GOALS.pssRatio}× | ${verdict(ratio, GOALS.pssRatio)} |`,
        );
      }
    }
    if (runs.length > 0) {
      const names = [...new Set(runs.flatMap((marks) => Object.keys(marks)))];
      const ordered = names
        .map((name) => [name, median(runs.map((marks) => marks[name] ?? NaN))])
        .sort((a, b) => a[1] - b[1]);
      console.log(`marks, median ms after the process start: ${ordered.map(([name, ms]) => `${name} ${ms}`).join(', ')}`);
    }
    if (parts.length > 0) {
      const kinds = [...new Set(parts.flatMap((tree) => tree.map((part) => part.kind)))];
      const byKind = kinds.map((kind) => {
        const values = parts.map((tree) => sum(tree.filter((part) => part.kind === kind), 'pss'));
        return `${kind} ${mb(median(values))}`;
      });
      console.log(`PSS by process, median MB: ${byKind.join(', ')}`);
    }
  }
} finally {
  await xvfb.stop();
}
