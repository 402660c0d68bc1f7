// A 10,000-entry server folder in the explorer of the real window: the list is scrolled a screenful per frame for
// several seconds while the page records the time between painted frames. Prints the median and 99th-percentile
// frame intervals and the share of frames that took longer than 25 ms (a dropped frame at 60 Hz).
// Run through explorer_scroll.sh (it starts the loopback sshd).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { App } from '../tests/e2e/harness/app-session.mjs';
import { startXvfb } from '../tests/e2e/harness/xvfb.mjs';
import { connectedId, el, fillForm, submit, trustedHome, walkTo } from '../tests/e2e/harness/page-driver.mjs';

const env = process.env;
const user = env.VELMAR_SSH_KEY_USER;
const home = execFileSync('getent', ['passwd', user], { encoding: 'utf8' }).split(':')[5];
const folder = join(home, 'bench-10000');
rmSync(folder, { recursive: true, force: true });
mkdirSync(folder);
for (let index = 0; index < 10000; index++) writeFileSync(join(folder, `entry-${String(index).padStart(5, '0')}.txt`), '');
execFileSync('chown', ['-R', `${user}:`, folder]);

const xvfb = await startXvfb();
const app = new App(xvfb.display);
try {
  await app.start();
  await trustedHome(app);
  writeFileSync(join(app.dirs.home, '.ssh', 'known_hosts'), readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS));
  await fillForm(app, {
    user,
    port: Number(env.VELMAR_SSHD_PORT),
    auth: 'key',
    keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
  });
  await submit(app);
  await connectedId(app);
  await el(app, '[data-session-pane] [data-testid="server-list"]');
  await walkTo(app, folder);
  await el(app, '[data-session-pane] [data-entry="entry-00000.txt"]');

  const frames = await app.main.exec(
    () =>
      new Promise((resolve) => {
        const list = document.querySelector('[data-session-pane] [data-testid="server-list"]');
        const intervals = [];
        let last = performance.now();
        let step = 0;
        const tick = (now) => {
          intervals.push(now - last);
          last = now;
          list.scrollTop = (step * list.clientHeight) % list.scrollHeight;
          step += 1;
          if (step < 400) requestAnimationFrame(tick);
          else resolve(intervals.slice(5));
        };
        requestAnimationFrame(tick);
      }),
  );
  const sorted = [...frames].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const drawn = await app.main.exec(
    () => document.querySelectorAll('[data-session-pane] [data-testid="server-row"]').length,
  );
  console.log(`frames: ${frames.length}, rows drawn at once: ${drawn} of 10000`);
  console.log(`frame interval median ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms`);
  console.log(`frames over 25 ms: ${((100 * frames.filter((f) => f > 25).length) / frames.length).toFixed(1)} %`);
} finally {
  await app.close().catch(() => {});
  app.removeFolders();
  await xvfb.stop();
  rmSync(folder, { recursive: true, force: true });
}
