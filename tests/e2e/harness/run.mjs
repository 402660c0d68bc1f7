// Runs every end-to-end test file: those that share the machine well several at a time (each file has its own
// Xvfb, each test its own program and driver port), then, one by one, the files marked `alone` (they act on
// every session of a test account). Prints the counts of both runs as one line for scripts/test.sh.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const ALONE = /e2eSuite\(\s*import\.meta\.url\s*,\s*\{\s*alone:\s*true/;

function jobs() {
  const asked = Number(process.env.VELMAR_E2E_JOBS);
  if (Number.isInteger(asked) && asked > 0) return asked;
  // A program under test with its web processes keeps about two cores busy while a page loads, and much of a
  // test is waiting for the page. The load average is not used: it still counts the build that ran just before.
  return Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)));
}

function runFiles(files, concurrency, tapFile) {
  if (files.length === 0) return Promise.resolve(0);
  const args = [
    '--test',
    `--test-concurrency=${concurrency}`,
    '--test-reporter=spec',
    '--test-reporter-destination=stdout',
    '--test-reporter=tap',
    `--test-reporter-destination=${tapFile}`,
    ...files,
  ];
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, args, { cwd: root, stdio: 'inherit' });
    child.once('error', reject);
    child.once('exit', (code, signal) => resolve(code ?? (signal ? 1 : 0)));
  });
}

// The totals a TAP report ends with.
function countsOf(tapFile) {
  let text = '';
  try {
    text = readFileSync(tapFile, 'utf8');
  } catch {
    return { pass: 0, fail: 0, skipped: 0 };
  }
  const total = (name) => Number(text.match(new RegExp(`^# ${name} (\\d+)$`, 'm'))?.[1] ?? 0);
  return { pass: total('pass'), fail: total('fail') + total('cancelled'), skipped: total('skipped') };
}

const files = readdirSync(root)
  .filter((name) => name.endsWith('.test.mjs'))
  .filter((name) => process.argv.length <= 2 || process.argv.slice(2).includes(name))
  .sort();
const alone = files.filter((name) => ALONE.test(readFileSync(join(root, name), 'utf8')));
const shared = files.filter((name) => !alone.includes(name));

const tapShared = join(tmpdir(), `velmar-e2e-${process.pid}-shared.tap`);
const tapAlone = join(tmpdir(), `velmar-e2e-${process.pid}-alone.tap`);
const concurrency = jobs();
console.log(`end-to-end: ${shared.length} files ${concurrency} at a time, then ${alone.length} alone`);
const status = [await runFiles(shared, concurrency, tapShared), await runFiles(alone, 1, tapAlone)];
const counts = [countsOf(tapShared), countsOf(tapAlone)];
rmSync(tapShared, { force: true });
rmSync(tapAlone, { force: true });
const sum = (key) => counts.reduce((all, one) => all + one[key], 0);
const failed = Math.max(sum('fail'), status.some((code) => code !== 0) && sum('fail') === 0 ? 1 : 0);
console.log(`end-to-end counts: ${sum('pass')} passed, ${failed} failed, ${sum('skipped')} skipped`);
process.exit(status.every((code) => code === 0) ? 0 : 1);
