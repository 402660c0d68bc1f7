// Process helpers: spawn with a safety net, look up children in /proc, and
// stop a process by its pid, waiting until it is really gone.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

// Whatever is still registered here when node exits is killed and removed,
// so a crashed test file leaves no display, driver, program or folder behind.
const livePids = new Set();
const liveDirs = new Set();
process.on('exit', () => {
  for (const pid of livePids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  for (const dir of liveDirs) rmSync(dir, { recursive: true, force: true });
});

export function trackPid(pid) {
  livePids.add(pid);
}

export function untrackPid(pid) {
  livePids.delete(pid);
}

export function trackDir(dir) {
  liveDirs.add(dir);
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
  liveDirs.delete(dir);
}

// { pid, ppid, state } from /proc/<pid>/stat; null when the process is gone.
function readStat(pid) {
  let text;
  try {
    text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return null;
  }
  // The command name is in parentheses and may itself hold spaces or ')'.
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { pid, state: fields[0], ppid: Number(fields[1]) };
}

// Alive and not a zombie waiting to be reaped.
export function isRunning(pid) {
  const stat = readStat(pid);
  return stat !== null && stat.state !== 'Z' && stat.state !== 'X';
}

export function childrenOf(ppid) {
  const children = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readStat(Number(name));
    if (stat && stat.ppid === ppid && stat.state !== 'Z') children.push(stat.pid);
  }
  return children;
}

export function descendantsOf(pid) {
  const all = [];
  const queue = [pid];
  while (queue.length > 0) {
    for (const child of childrenOf(queue.shift())) {
      all.push(child);
      queue.push(child);
    }
  }
  return all;
}

export function executableOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
  } catch {
    return '';
  }
}

export async function waitForExit(pid, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (isRunning(pid)) {
    if (Date.now() > deadline) return false;
    await sleep(25);
  }
  return true;
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // already gone
  }
}

// SIGTERM, then SIGKILL after the grace period; resolves once the process is gone.
export async function stopPid(pid, graceMs = 2000) {
  if (!pid) return;
  signal(pid, 'SIGTERM');
  if (!(await waitForExit(pid, graceMs))) {
    signal(pid, 'SIGKILL');
    if (!(await waitForExit(pid, 5000))) throw new Error(`process ${pid} did not exit after SIGKILL`);
  }
  untrackPid(pid);
}

// Stops a process and every process it started (the program's web and
// network processes), each by its own pid. The process is frozen first so
// that it cannot start another one between the look-up and the kill.
export async function stopTree(pid, graceMs = 2000) {
  if (!pid || !isRunning(pid)) {
    untrackPid(pid);
    return;
  }
  signal(pid, 'SIGSTOP');
  const descendants = descendantsOf(pid);
  for (const child of descendants) trackPid(child);
  signal(pid, 'SIGTERM');
  signal(pid, 'SIGCONT');
  await stopPid(pid, graceMs);
  // Without their parent they end by themselves; stop those that do not.
  for (const child of descendants) {
    if (!(await waitForExit(child, graceMs))) await stopPid(child, 1000);
    untrackPid(child);
  }
}

// Starts a command, registered with the safety net; rejects when it cannot start.
export function startProcess(command, args, options) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, options);
    child.once('error', reject);
    child.once('spawn', () => {
      trackPid(child.pid);
      child.once('exit', () => untrackPid(child.pid));
      resolve(child);
    });
  });
}

export async function waitUntil(condition, { timeoutMs, intervalMs = 50, message }) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(typeof message === 'function' ? message() : message);
    await sleep(intervalMs);
  }
}
