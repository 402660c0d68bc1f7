// WebKitWebDriver on a free loopback port, with the environment the program
// inherits from it.
import { openSync, closeSync } from 'node:fs';
import { createServer } from 'node:net';

import { startProcess, stopStarted, waitUntil } from './processes.mjs';

export const DRIVER_PATH = '/usr/bin/WebKitWebDriver';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function driverReady(port) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/status`, { signal: AbortSignal.timeout(1000) });
    const body = await response.json();
    return body.value?.ready === true;
  } catch {
    return false;
  }
}

// Starts the driver; its output (and the program's, which it passes on) goes to logFile.
export async function startDriver({ env, logFile }) {
  let lastError;
  for (let attempt = 0; attempt < 3; attempt++) {
    const port = await freePort();
    const log = openSync(logFile, 'a');
    const started = await startProcess(DRIVER_PATH, [`--port=${port}`], { env, stdio: ['ignore', log, log] });
    closeSync(log);
    try {
      await waitUntil(async () => started.exited || (await driverReady(port)), {
        timeoutMs: 45000,
        message: `WebKitWebDriver did not answer on port ${port} within 45 s`,
      });
    } catch (error) {
      await stopStarted(started);
      throw error;
    }
    // A port taken between the probe and the driver's bind: try another one.
    if (started.exited) {
      lastError = new Error(`WebKitWebDriver exited at start on port ${port} (see ${logFile})`);
      continue;
    }
    return { port, ref: started.ref, stop: () => stopStarted(started) };
  }
  throw lastError;
}
