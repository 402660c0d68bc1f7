// Process helpers: spawn with a safety net, look up a process tree in /proc,
// and stop processes by pid, waiting until they are really gone.
//
// A process is named by its pid and its start time together, so a pid that
// the kernel has handed to someone else since is never signalled.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

// Whatever is still registered here when node exits is killed and removed,
// so a crashed test file leaves no display, driver, program or folder behind.
const liveProcesses = new Map();
const liveDirs = new Set();
process.on('exit', () => {
  for (const ref of liveProcesses.values()) signal(ref, 'SIGKILL');
  for (const dir of liveDirs) rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
});

// { pid, ppid, state, start } from /proc/<pid>/stat; null when the process is gone.
function readStat(pid) {
  let text;
  try {
    text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return null;
  }
  // The command name is in parentheses and may itself hold spaces or ')'.
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { pid, state: fields[0], ppid: Number(fields[1]), start: fields[19] };
}

// The identity of a live process, or null.
export function processRef(pid) {
  const stat = readStat(pid);
  return stat && stat.state !== 'Z' ? { pid, start: stat.start } : null;
}

// Still the same process, alive and not a zombie waiting to be reaped.
export function isRunning(ref) {
  const stat = readStat(ref.pid);
  return stat !== null && stat.start === ref.start && stat.state !== 'Z' && stat.state !== 'X';
}

function signal(ref, name) {
  if (!isRunning(ref)) return;
  try {
    process.kill(ref.pid, name);
  } catch {
    // gone in between
  }
}

export function track(ref) {
  liveProcesses.set(ref.pid, ref);
}

function untrack(ref) {
  if (liveProcesses.get(ref.pid)?.start === ref.start) liveProcesses.delete(ref.pid);
}

export function trackDir(dir) {
  liveDirs.add(dir);
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
  liveDirs.delete(dir);
}

export function childrenOf(ppid) {
  const children = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readStat(Number(name));
    if (stat && stat.ppid === ppid && stat.state !== 'Z') children.push({ pid: stat.pid, start: stat.start });
  }
  return children;
}

export function descendantsOf(ref) {
  const all = [];
  const queue = [ref];
  while (queue.length > 0) {
    for (const child of childrenOf(queue.shift().pid)) {
      all.push(child);
      queue.push(child);
    }
  }
  return all;
}

export function executableOf(ref) {
  try {
    return readFileSync(`/proc/${ref.pid}/cmdline`, 'utf8').split('\0')[0];
  } catch {
    return '';
  }
}

export async function waitForExit(ref, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (isRunning(ref)) {
    if (Date.now() > deadline) return false;
    await sleep(25);
  }
  return true;
}

// SIGTERM, then SIGKILL after the grace period; resolves once the process is gone.
export async function stop(ref, graceMs = 2000) {
  signal(ref, 'SIGTERM');
  if (!(await waitForExit(ref, graceMs))) {
    signal(ref, 'SIGKILL');
    if (!(await waitForExit(ref, 5000))) throw new Error(`process ${ref.pid} did not exit after SIGKILL`);
  }
  untrack(ref);
}

// Waits for processes that should end by themselves (the program's web
// processes once the program is gone), stopping those that do not.
export async function awaitOrStop(refs, graceMs = 3000) {
  for (const ref of refs) {
    if (!(await waitForExit(ref, graceMs))) await stop(ref, 1000);
    untrack(ref);
  }
}

// Stops a process and every process it started, each by its own pid. The
// process is frozen first so that it cannot start another one between the
// look-up and the kill.
export async function stopTree(ref, graceMs = 2000) {
  if (!isRunning(ref)) {
    untrack(ref);
    return;
  }
  signal(ref, 'SIGSTOP');
  const descendants = descendantsOf(ref);
  for (const child of descendants) track(child);
  signal(ref, 'SIGTERM');
  signal(ref, 'SIGCONT');
  await stop(ref, graceMs);
  await awaitOrStop(descendants, graceMs);
}

// A command started by us, registered with the safety net; rejects when it
// cannot start. `exited` tells whether node has seen it end.
export function startProcess(command, args, options) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, options);
    child.once('error', reject);
    child.once('spawn', () => {
      const ref = processRef(child.pid) ?? { pid: child.pid, start: null };
      const started = { child, ref, exited: false };
      track(ref);
      child.once('exit', () => {
        started.exited = true;
        untrack(ref);
      });
      resolve(started);
    });
  });
}

// Stops a process we started ourselves, judged by node's own exit notice.
export async function stopStarted(started, graceMs = 2000) {
  if (started.exited) return;
  const gone = new Promise((resolve) => started.child.once('exit', resolve));
  started.child.kill('SIGTERM');
  const timer = setTimeout(() => started.child.kill('SIGKILL'), graceMs);
  await gone;
  clearTimeout(timer);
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
