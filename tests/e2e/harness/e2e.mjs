// The test-file side of the harness: one Xvfb for the whole file, one fresh
// program run (driver, session, folders) for each test, cleaned up whatever
// happens, with a screenshot and the program's output kept on failure.
import { basename } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { App, withTimeout } from './app-session.mjs';
import { programBinary } from './binary.mjs';
import { startXvfb } from './xvfb.mjs';

export { ORIGIN, PAGE_URL } from './app-session.mjs';
export { SCREEN } from './xvfb.mjs';

const DEFAULT_BUDGET_MS = 150000;
// Budgets are what a test takes on a quiet machine with room to spare; a loaded two-core machine, or several
// files at once, is several times slower. Only a hung test should reach the scaled budget.
const BUDGET_SCALE = 3;

async function keepArtifacts(app, name, diagnostic) {
  try {
    diagnostic(`screenshot: ${await withTimeout(app.saveScreenshot(name), 20000, 'the screenshot')}`);
  } catch (error) {
    diagnostic(`no screenshot: ${error.message}`);
  }
}

async function runWithApp(display, name, body, budgetMs, diagnostic, seed, launch) {
  const app = new App(display);
  let failure = null;
  try {
    // Our own deadline, shorter than the runner's, so that a hung request
    // still ends in the clean-up below.
    await withTimeout(
      (async () => {
        await app.start(seed, launch);
        await body(app);
      })(),
      budgetMs,
      `the test "${name}"`,
    );
  } catch (error) {
    failure = error;
    await keepArtifacts(app, name, diagnostic);
  }
  try {
    await app.close();
  } catch (error) {
    failure ??= error;
  }
  if (failure) {
    const log = app.saveProgramLog(name);
    if (log) diagnostic(`program output: ${log}`);
  }
  app.removeFolders();
  if (failure) throw failure;
}

// `alone`: the file acts on every session of a test account (kills them, counts them), so harness/run.mjs runs it
// while no other file runs.
export function e2eSuite(moduleUrl, { alone = false } = {}) {
  const file = basename(fileURLToPath(moduleUrl), '.test.mjs');
  let xvfb = null;
  before(async () => {
    programBinary();
    xvfb = await startXvfb();
  });
  after(async () => {
    await xvfb?.stop();
  });
  return {
    // `skip`: a reason to skip the test (a missing test server), reported as such. `seed(dirs)`: writes files into
    // the run's fresh folders before the program starts. `launch(dirs, display)`: {binary, env}, another program file to start
    // (a copy the test may have replaced) and environment variables for this run only.
    test(name, body, { budgetMs = DEFAULT_BUDGET_MS, skip = false, seed = null, launch = null } = {}) {
      const budget = budgetMs * BUDGET_SCALE;
      test(name, { timeout: budget + 60000, skip }, (t) =>
        runWithApp(xvfb.display, `${file}--${name}`, body, budget, (line) => t.diagnostic(line), seed, launch),
      );
    },
  };
}
