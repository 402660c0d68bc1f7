// A flood of base64 in the terminal pane of the real window, beside the same bytes written into the emulator alone
// from page memory and `ssh -tt` to /dev/null. The page times the flood from Enter to the bar showing the folder its
// command ends in, and records the frames it paints; the back end prints its peak of unacknowledged bytes when the shell ends
// (VELMAR_TERMINAL_PROBE); the program's resident memory is sampled from /proc. A quarter-size flood runs first so
// that the memory at both sizes can be compared. Run through terminal_flood.sh (it starts the loopback sshd).
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";

import { App } from "../tests/e2e/harness/app-session.mjs";
import { childrenOf } from "../tests/e2e/harness/processes.mjs";
import {
  connectByKey,
  homeOf,
  remoteFolder,
} from "../tests/e2e/harness/server-fixtures.mjs";
import { el, pasteIntoTerminal } from "../tests/e2e/harness/page-driver.mjs";
import { startXvfb } from "../tests/e2e/harness/xvfb.mjs";

const env = process.env;
const root = new URL("..", import.meta.url).pathname;
const PANE = '[data-dock-panel="terminal"] [data-testid="terminal-pane"]';
/** Raw bytes of the full flood (base64 makes about 100 MB of them); FLOOD_MIB makes a smaller one to try. */
const FULL = (Number(env.FLOOD_MIB) || 75) * 1024 * 1024;
const QUARTER = FULL / 4;
const CHUNK = 65_535;
const GATE = 2_097_152;
const user = env.VELMAR_SSH_KEY_USER;
const home = homeOf(user);

/** Bytes through the tty for `raw` random bytes in base64: 76-character lines, each ended by CR LF. */
function floodBytes(raw) {
  const text = 4 * Math.ceil(raw / 3);
  return text + 2 * Math.ceil(text / 76);
}

const floodCommand = (raw) => `head -c ${raw} /dev/urandom | base64`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

async function until(
  condition,
  message,
  timeoutMs = Number(env.FLOOD_WAIT_S || 600) * 1000,
) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline)
      throw new Error(
        typeof message === "function" ? await message() : message,
      );
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** Resident memory in KiB of a process, 0 once it is gone. */
function rssOf(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8").match(
      /^VmRSS:\s+(\d+)/m,
    );
    return line ? Number(line[1]) : 0;
  } catch {
    return 0;
  }
}

/** CPU seconds (user and system) a process has used so far, 0 once it is gone. */
function cpuOf(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, "utf8")
      .split(") ")[1]
      .split(" ");
    return (Number(fields[11]) + Number(fields[12])) / 100;
  } catch {
    return 0;
  }
}

/** The program's and its web processes' CPU seconds so far. */
function cpuNow(app) {
  const web = childrenOf(app.program.pid).map((ref) => cpuOf(ref.pid));
  return {
    program: cpuOf(app.program.pid),
    web: web.reduce((a, b) => a + b, 0),
  };
}

const cpuSince = (app, start) => {
  const now = cpuNow(app);
  return { program: now.program - start.program, web: now.web - start.web };
};

/** Samples the program's resident memory every 50 ms until stopped; answers the peak in KiB. */
function sampleRss(pid) {
  let peak = rssOf(pid);
  const timer = setInterval(() => {
    peak = Math.max(peak, rssOf(pid));
  }, 50);
  return () => {
    clearInterval(timer);
    return Math.max(peak, rssOf(pid));
  };
}

// Installed in the page once: prompt markers while no flood runs (read from the byte channel), the moment Enter goes
// down, the frame at which the bar shows the folder the flood's command ends in (the emulator has parsed everything
// before the next prompt's report), and painted frames while recording.
function instrument(pane) {
  const f = (window.__flood = {
    bar: () =>
      document.querySelector(`${pane} [data-testid="terminal-folder"]`),
    doneFolder: null,
    doneAt: null,
    enterAt: null,
    armed: false,
    open: null,
    prompts: 0,
    watch: true,
    frames: [],
    recording: false,
    last: 0,
  });
  const deliver = window.__velmarChannel;
  window.__velmarChannel = (id, index, packet) => {
    if (
      f.watch &&
      typeof packet?.bytes === "string" &&
      atob(packet.bytes).includes("\x1b]133;A\x07")
    )
      f.prompts++;
    return deliver(id, index, packet);
  };
  document.addEventListener(
    "keydown",
    (event) => {
      if (event.key === "Enter" && f.armed) {
        f.armed = false;
        f.enterAt = performance.now();
      }
    },
    true,
  );
  const tick = (now) => {
    // The shell's next prompt reports the folder the flood's command ends in; the bar shows it once parsed.
    if (
      f.doneAt === null &&
      f.doneFolder !== null &&
      f.bar()?.textContent.trim() === f.doneFolder
    )
      f.doneAt = now;
    if (f.recording) f.frames.push(now - f.last);
    f.last = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;
}

const paste = (app, text) => pasteIntoTerminal(app, PANE, text);

/** Waits until the shell runs what is typed (and its equipment is done). */
async function shellReady(app, mark) {
  const file = join(home, mark);
  rmSync(file, { force: true });
  await until(
    () => app.main.exec(() => window.__flood.prompts > 0),
    "the shell never showed an equipped prompt",
    60_000,
  );
  await paste(app, `touch ~/${mark}`);
  await app.browser.keys(["Enter"]);
  await until(() => existsSync(file), "the shell did not take input", 60_000);
  rmSync(file, { force: true });
}

/** One flood in the pane: seconds, frame intervals, the program's peak RSS in KiB. */
async function paneFlood(app, raw, folder) {
  const bytes = floodBytes(raw);
  await paste(app, `${floodCommand(raw)}; cd ${folder}`);
  await app.main.exec((done) => {
    const f = window.__flood;
    f.watch = false;
    f.doneAt = null;
    f.enterAt = null;
    f.doneFolder = done;
    f.frames = [];
    f.armed = true;
    f.recording = true;
  }, folder);
  const stop = sampleRss(app.program.pid);
  const cpu = cpuNow(app);
  await app.browser.keys(["Enter"]);
  await until(
    () => app.main.exec(() => window.__flood.doneAt !== null),
    async () =>
      `the flood never ended: the bar shows ${await app.main.exec(() => window.__flood.bar()?.textContent)}`,
  );
  const peakKiB = stop();
  const used = cpuSince(app, cpu);
  const result = await app.main.exec(() => {
    const f = window.__flood;
    f.recording = false;
    f.watch = true;
    f.doneFolder = null;
    return { ms: f.doneAt - f.enterAt, frames: f.frames.slice(2) };
  });
  return {
    seconds: result.ms / 1000,
    frames: result.frames,
    peakKiB,
    bytes,
    cpu: used,
  };
}

/** The same bytes written into a second emulator laid over the pane, from page memory, gated like the pane. */
async function emulatorAlone(app, raw, gpu) {
  const xterm = readFileSync(
    join(root, "web/node_modules/@xterm/xterm/lib/xterm.js"),
    "utf8",
  );
  const webgl = readFileSync(
    join(root, "web/node_modules/@xterm/addon-webgl/lib/addon-webgl.js"),
    "utf8",
  );
  const fit = readFileSync(
    join(root, "web/node_modules/@xterm/addon-fit/lib/addon-fit.js"),
    "utf8",
  );
  await app.main.exec(`${xterm}\n;${webgl}\n;${fit}\n;return typeof Terminal;`);
  // Started without waiting: a script may run at most 30 s in the driver; the result is fetched once it is there.
  await app.main.exec(
    (pane, raw, total, chunkSize, gate, gpu) => {
      window.__flood.alone = null;
      const run = async () => {
        const out = new Uint8Array(total);
        let o = 0;
        const random = new Uint8Array(57 * 1000);
        for (let done = 0; done < raw;) {
          const n = Math.min(random.length, raw - done);
          crypto.getRandomValues(random.subarray(0, n));
          const text = btoa(
            String.fromCharCode.apply(null, random.subarray(0, n)),
          );
          for (let i = 0; i < text.length; i += 76) {
            const end = Math.min(text.length, i + 76);
            for (let k = i; k < end; k++) out[o++] = text.charCodeAt(k);
            out[o++] = 13;
            out[o++] = 10;
          }
          done += n;
        }
        const f = window.__flood;
        const screen = document.querySelector(
          `${pane} [data-testid="terminal-screen"]`,
        );
        const box = screen.getBoundingClientRect();
        const host = document.createElement("div");
        Object.assign(host.style, {
          position: "fixed",
          left: `${box.left}px`,
          top: `${box.top}px`,
          width: `${box.width}px`,
          height: `${box.height}px`,
          zIndex: 9999,
          background: "black",
          padding: "4px 0 0 6px",
          boxSizing: "border-box",
        });
        document.body.append(host);
        const style = getComputedStyle(document.documentElement);
        const term = new Terminal({
          // The pane's look under the default settings.
          fontSize: 11,
          lineHeight: 1.6,
          cursorStyle: "underline",
          fontFamily:
            style.getPropertyValue("--font-mono").trim() || "monospace",
          scrollback: 5000,
          allowTransparency: true,
          allowProposedApi: true,
        });
        term.open(host);
        // Fitted like the pane: one row less than fits.
        const fitter = new FitAddon.FitAddon();
        term.loadAddon(fitter);
        const size = fitter.proposeDimensions();
        term.resize(
          Math.max(2, size.cols),
          size.rows > 3 ? size.rows - 1 : size.rows,
        );
        if (gpu) term.loadAddon(new WebglAddon.WebglAddon());
        await new Promise((resolve) => requestAnimationFrame(resolve));
        f.frames = [];
        f.recording = true;
        const t0 = performance.now();
        let pending = 0;
        let resume = null;
        for (let i = 0; i < total; i += chunkSize) {
          const chunk = out.subarray(i, Math.min(total, i + chunkSize));
          pending += chunk.length;
          term.write(chunk, () => {
            pending -= chunk.length;
            if (resume && pending <= gate / 4) {
              const go = resume;
              resume = null;
              go();
            }
          });
          if (pending > gate)
            await new Promise((resolve) => (resume = resolve));
        }
        await new Promise((resolve) => term.write("", resolve));
        const ms = performance.now() - t0;
        f.recording = false;
        const frames = f.frames.slice(2);
        term.dispose();
        host.remove();
        return { seconds: ms / 1000, frames };
      };
      void run().then(
        (result) => (window.__flood.alone = result),
        (error) => (window.__flood.alone = { error: String(error) }),
      );
    },
    PANE,
    raw,
    floodBytes(raw),
    CHUNK,
    GATE,
    gpu,
  );
  const result = await until(
    () => app.main.exec(() => window.__flood.alone),
    "the emulator alone never finished",
  );
  if (result.error)
    throw new Error(`the emulator alone failed: ${result.error}`);
  return result;
}

/** `ssh -tt` with the flood to /dev/null, its connection time taken out; the median of three. */
function sshAlone(raw) {
  const args = [
    "-tt",
    "-o",
    "BatchMode=yes",
    "-o",
    "LogLevel=ERROR",
    "-o",
    `UserKnownHostsFile=${env.VELMAR_SSHD_KNOWN_HOSTS}`,
    "-i",
    env.VELMAR_SSHD_CLIENT_KEY_ED25519,
    "-p",
    String(env.VELMAR_SSHD_PORT),
    `${user}@127.0.0.1`,
  ];
  const timed = (command) => {
    const start = process.hrtime.bigint();
    const run = spawnSync("ssh", [...args, command], {
      stdio: ["ignore", "ignore", "pipe"],
      maxBuffer: 1 << 20,
    });
    if (run.status !== 0) throw new Error(`ssh failed: ${run.stderr}`);
    return Number(process.hrtime.bigint() - start) / 1e9;
  };
  const connect = median([timed("true"), timed("true"), timed("true")]);
  return (
    median([
      timed(floodCommand(raw)),
      timed(floodCommand(raw)),
      timed(floodCommand(raw)),
    ]) - connect
  );
}

const probeLines = (app) =>
  [
    ...app
      .programOutput()
      .matchAll(/^terminal (\S+): peak unacknowledged (\d+) bytes$/gm),
  ].map((m) => Number(m[2]));

async function endShell(app, count) {
  await paste(app, "exit");
  await app.browser.keys(["Enter"]);
  await el(app, `${PANE} [data-testid="terminal-ended"]`);
  await until(
    () => probeLines(app).length >= count,
    "the back end printed no peak for the shell",
    60_000,
  );
  return probeLines(app)[count - 1];
}

const mb = (bytes) => bytes / 1e6;
const verdict = (ok) => (ok ? "met" : "not met");
const row = (what, value, goal, ok) =>
  console.log(
    `${what.padEnd(44)} ${value.padStart(16)}   ${goal.padEnd(34)} ${ok === undefined ? "" : verdict(ok)}`,
  );

const xvfb = await startXvfb();
const app = new App(xvfb.display);
try {
  await app.start();
  if (!(await app.main.exec(instrument, PANE)))
    throw new Error("the page's bridge could not be observed");
  await connectByKey(app);
  await (await el(app, '[data-dock-tab="terminal"]')).click();
  await el(app, PANE);
  await shellReady(app, "bench-flood-ready");
  const gpu = await app.main.exec(
    (pane) => document.querySelector(`${pane} .xterm-screen canvas`) !== null,
    PANE,
  );
  const webPids = childrenOf(app.program.pid).map((ref) => ref.pid);
  const baseKiB = rssOf(app.program.pid);

  const folders = ["bench-flood-1", "bench-flood-2"].map((name) =>
    remoteFolder(user, name),
  );
  const quarter = await paneFlood(app, QUARTER, folders[0]);
  const quarterPeak = await endShell(app, 1);
  await (await el(app, `${PANE} [data-testid="terminal-restart"]`)).click();
  await app.main.exec(() => (window.__flood.prompts = 0));
  await shellReady(app, "bench-flood-again");
  const full = await paneFlood(app, FULL, folders[1]);
  const fullPeak = await endShell(app, 2);
  const webKiB = webPids.map(rssOf).reduce((a, b) => a + b, 0);

  const aloneCpu = cpuNow(app);
  const alone = await emulatorAlone(app, FULL, gpu);
  alone.cpu = cpuSince(app, aloneCpu);
  const ssh = sshAlone(FULL);

  const paneRate = mb(full.bytes) / full.seconds;
  const aloneRate = mb(full.bytes) / alone.seconds;
  const sshRate = mb(full.bytes) / ssh;
  const ratio = paneRate / aloneRate;
  const peak = Math.max(quarterPeak, fullPeak);
  const riseQuarter = (quarter.peakKiB - baseKiB) / 1024;
  const riseFull = (full.peakKiB - baseKiB) / 1024;
  const med = median(full.frames);
  const p99 = quantile(full.frames, 0.99);

  console.log(
    `renderer: ${gpu ? "WebGL" : "DOM"}; flood ${full.bytes} bytes through the tty (${floodCommand(FULL)})`,
  );
  row(
    "pane (real window, loopback sshd)",
    `${paneRate.toFixed(1)} MB/s`,
    "",
    undefined,
  );
  row(
    "emulator alone, from page memory",
    `${aloneRate.toFixed(1)} MB/s`,
    "",
    undefined,
  );
  row("ssh -tt to /dev/null", `${sshRate.toFixed(1)} MB/s`, "", undefined);
  row("pane / emulator alone", `${ratio.toFixed(2)}`, "≥ 0.80", ratio >= 0.8);
  row(
    "pane / ssh -tt",
    `${(paneRate / sshRate).toFixed(2)}`,
    "(reference)",
    undefined,
  );
  row(
    "back end peak unacknowledged",
    `${peak} B`,
    `≤ ${GATE + CHUNK} B (2 MiB + a chunk)`,
    peak <= GATE + CHUNK,
  );
  row(
    "program RSS before the floods",
    `${(baseKiB / 1024).toFixed(1)} MiB`,
    "",
    undefined,
  );
  row(
    "program RSS rise, quarter flood (25 MB)",
    `${riseQuarter.toFixed(1)} MiB`,
    "",
    undefined,
  );
  row(
    "program RSS rise, full flood (100 MB)",
    `${riseFull.toFixed(1)} MiB`,
    "≤ quarter's rise + 8 MiB",
    riseFull <= riseQuarter + 8,
  );
  row(
    "web process RSS after the floods",
    `${(webKiB / 1024).toFixed(1)} MiB`,
    "(reference)",
    undefined,
  );
  row(
    "pane frame interval, median",
    `${med.toFixed(1)} ms`,
    "≤ 20 ms",
    med <= 20,
  );
  row("pane frame interval, p99", `${p99.toFixed(1)} ms`, "≤ 50 ms", p99 <= 50);
  row(
    "emulator alone frame interval, median",
    `${median(alone.frames).toFixed(1)} ms`,
    "(reference)",
    undefined,
  );
  row(
    "emulator alone frame interval, p99",
    `${quantile(alone.frames, 0.99).toFixed(1)} ms`,
    "(reference)",
    undefined,
  );
  row(
    "pane frames painted during the flood",
    `${full.frames.length}`,
    "",
    undefined,
  );
  // Where the time goes: CPU seconds per 100 MB of the program and of its web processes in each run (the emulator
  // alone includes making its bytes).
  const per100 = (seconds) => ((seconds * 1e8) / full.bytes).toFixed(1);
  row(
    "pane CPU s per 100 MB: program / web",
    `${per100(full.cpu.program)} / ${per100(full.cpu.web)}`,
    "",
    undefined,
  );
  row(
    "alone CPU s per 100 MB: program / web",
    `${per100(alone.cpu.program)} / ${per100(alone.cpu.web)}`,
    "",
    undefined,
  );
  for (const folder of folders)
    rmSync(folder, { recursive: true, force: true });
} finally {
  await app.close().catch(() => {});
  app.removeFolders();
  await xvfb.stop();
}
