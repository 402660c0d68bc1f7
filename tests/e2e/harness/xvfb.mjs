// One virtual X display per test file.
import { existsSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

import { startProcess, stopStarted } from './processes.mjs';

export const SCREEN = { width: 1280, height: 800 };

function displayInUse(number) {
  return existsSync(`/tmp/.X${number}-lock`) || existsSync(`/tmp/.X11-unix/X${number}`);
}

// Starts `Xvfb :N` on the first free N; another Xvfb may take the same N at
// the same moment, so a start that fails moves on to the next number.
export async function startXvfb() {
  const first = 200 + (process.pid % 500);
  for (let number = first; number < first + 200; number++) {
    if (displayInUse(number)) continue;
    const started = await startProcess(
      'Xvfb',
      [`:${number}`, '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`, '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe'] },
    );
    let stderr = '';
    started.child.stderr.on('data', (chunk) => {
      stderr += chunk;
    });
    const deadline = Date.now() + 45000;
    while (!started.exited && !existsSync(`/tmp/.X11-unix/X${number}`) && Date.now() < deadline) await sleep(20);
    if (!started.exited && existsSync(`/tmp/.X11-unix/X${number}`)) {
      return { display: `:${number}`, stop: () => stopStarted(started) };
    }
    if (!started.exited) {
      await stopStarted(started);
      throw new Error(`Xvfb :${number} did not open its socket within 45 s:\n${stderr}`);
    }
  }
  throw new Error('no free X display found for Xvfb');
}
