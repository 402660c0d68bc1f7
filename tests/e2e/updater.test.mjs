// The signed updater in the real window, against the harness's HTTPS server: the program runs from a copy in a
// temporary install folder, so an installation replaces that copy and never the build. A signed release (a script
// that writes down how it was started) is found, announced once, downloaded with its progress shown, put in place of
// the program and started with the same arguments; a tampered one is refused and changes nothing; a second window
// never checks by itself.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { join } from 'node:path';

import { programBinary } from './harness/binary.mjs';
import { e2eSuite } from './harness/e2e.mjs';
import { awaitOrStop, descendantsOf, track, waitForExit, waitUntil } from './harness/processes.mjs';
import { clickInPage } from './harness/page-driver.mjs';
import { httpsFolder, httpsSkip } from './harness/server-fixtures.mjs';

const suite = e2eSuite(import.meta.url);

const minisignSkip = existsSync('/usr/bin/minisign') ? false : 'minisign is not installed (Debian package minisign)';
const skip = httpsSkip || minisignSkip;

const NEW_VERSION = '99.0.0';
const NOTES = 'Un transfert repris garde sa date.\nLe journal s’ouvre plus vite.';
// Sent in slices with a pause between, so that the download lasts long enough to be seen on screen.
const PACE = [256 * 1024, 0.5];

const b64 = (path) => readFileSync(path).toString('base64');

// A key pair without a password, made for this run only.
function makeKeys(dir) {
  execFileSync('minisign', ['-G', '-W', '-f', '-p', join(dir, 'release.pub'), '-s', join(dir, 'release.key')], {
    stdio: 'ignore',
  });
  return { publicKey: join(dir, 'release.pub'), secretKey: join(dir, 'release.key') };
}

function sign(keys, file, version) {
  execFileSync(
    'minisign',
    ['-S', '-s', keys.secretKey, '-m', file, '-x', `${file}.minisig`, '-t', `version:${version}`],
    {
      stdio: 'ignore',
    },
  );
  return b64(`${file}.minisig`);
}

// The release: a script that writes its arguments down and ends, padded with comment lines to a few MiB.
function releaseScript(argsFile) {
  const head = `#!/bin/sh\n# A release made by the updater test.\nprintf '%s\\n' "$@" > '${argsFile}'\nexit 0\n`;
  return head + `${'#'.repeat(1023)}\n`.repeat(3 * 1024);
}

/**
 * A fresh folder on the HTTPS server with the feed and its release, and in the run's own folders the keys and an
 * install folder holding a copy of the program; the run is pointed at both.
 */
function prepare(dirs, { tamper = false } = {}) {
  const folder = httpsFolder('updater');
  const served = folder.dir;
  const base = folder.url;
  const place = { argsFile: join(dirs.root, 'restarted-with.txt'), requests: folder.requests };
  const keysDir = join(dirs.root, 'keys');
  mkdirSync(keysDir, { mode: 0o700 });
  const keys = makeKeys(keysDir);
  const release = join(served, 'velmar-99');
  writeFileSync(release, releaseScript(place.argsFile));
  const signature = sign(keys, release, NEW_VERSION);
  // One byte changed after signing: what a tampered mirror would serve.
  if (tamper) writeFileSync(release, readFileSync(release, 'latin1').replace('exit 0', 'exit 1'), 'latin1');
  place.release = readFileSync(release);
  writeFileSync(
    `${release}.reply.json`,
    JSON.stringify({ pace: PACE, headers: { 'Content-Type': 'application/octet-stream' } }),
  );
  writeFileSync(
    join(served, 'latest.json'),
    JSON.stringify({
      version: NEW_VERSION,
      notes: NOTES,
      pub_date: '2026-12-01T10:00:00Z',
      platforms: { 'linux-x86_64': { url: `${base}/velmar-99`, signature } },
    }),
  );
  place.installDir = join(dirs.root, 'install');
  mkdirSync(place.installDir);
  place.program = join(place.installDir, 'velmar');
  copyFileSync(programBinary(), place.program);
  chmodSync(place.program, 0o755);
  place.installed = readFileSync(place.program);
  place.log = join(dirs.state, 'com.quorv.velmar', 'logs', 'updater.log');
  const run = {
    binary: place.program,
    env: { VELMAR_TEST_UPDATER_ENDPOINT: `${base}/latest.json`, VELMAR_TEST_UPDATER_PUBKEY: b64(keys.publicKey) },
  };
  return { place, run };
}

async function waitFor(win, what, check, timeout = 45000) {
  await win.select();
  await win.browser.waitUntil(check, { timeout, interval: 100, timeoutMsg: `window ${win.label}: ${what}` });
}

const statusText = (win) =>
  win.exec(() => document.querySelector('[data-testid="settings-update-status"] .row-text')?.textContent?.trim() ?? '');

async function openUpdatesTab(win) {
  await win.exec(() => document.activeElement?.blur());
  await win.browser.keys(['Control', ',']);
  await waitFor(win, 'the settings panel did not open', () =>
    win.exec(() => document.querySelector('[data-tab="updates"]') !== null),
  );
  await clickInPage(win, '[data-tab="updates"]');
  await waitFor(win, 'the updates tab did not show', () =>
    win.exec(() => document.querySelector('[data-testid="settings-update-check"]') !== null),
  );
}

async function checkByHand(win) {
  await clickInPage(win, '[data-testid="settings-update-check"] button');
  let shown = '';
  await waitFor(win, 'no release was shown', async () => (shown = await statusText(win)).includes('disponible'));
  return shown;
}

const updateToasts = (win) =>
  win.exec(
    () =>
      [...document.querySelectorAll('app-toast-host .toast')].filter((toast) =>
        toast.querySelector('.title')?.textContent?.includes('Mise à jour'),
      ).length,
  );

const logLines = (place) => (existsSync(place.log) ? readFileSync(place.log, 'utf8').split('\n').filter(Boolean) : []);
const logMessages = (place) => logLines(place).map((line) => line.replace(/^\d+ /, ''));

// Every text the status row shows from now on, however briefly.
function watchStatus(win) {
  return win.exec(() => {
    window.__statusTexts = [];
    const row = document.querySelector('[data-testid="settings-update-status"]');
    const note = () => window.__statusTexts.push(row.querySelector('.row-text').textContent.trim());
    new MutationObserver(note).observe(row, { subtree: true, childList: true, characterData: true });
  });
}

suite.test(
  'a signed release is found, announced once, installed in place of the program and started with the same arguments',
  async (app) => {
    const { place } = current;
    // The page writes its start to the log once the version is known, a moment after it loaded.
    await waitUntil(() => logLines(place).length > 0, { timeoutMs: 45000, message: 'updater.log was not written' });
    assert.match(logLines(place)[0], /^\d+ app démarrée, version 1\.4\.0$/);
    // The main window's own check 5 s after the start finds it. It is awaited before the check by hand: an own
    // check that falls while one by hand is running is skipped, and on a busy machine the tab opens late enough.
    const found = () => logMessages(place).filter((line) => line === 'mise à jour trouvée : 99.0.0').length;
    await waitUntil(() => found() >= 1, {
      timeoutMs: 45000,
      message: () => `the main window's own check did not run:\n${logLines(place).join('\n')}`,
    });
    await openUpdatesTab(app.main);
    const shown = await checkByHand(app.main);
    assert.match(shown, /Version 99\.0\.0 disponible :/);
    assert.match(shown, /l'installation vérifie la signature avant d'appliquer quoi que ce soit\./);
    const notes = await app.main.exec(
      () => document.querySelector('[data-testid="settings-update-notes"]').textContent,
    );
    assert.equal(notes.trim(), NOTES);

    // The check by hand finds it again; the toast is still shown once.
    await waitUntil(() => found() >= 2, {
      timeoutMs: 45000,
      message: () => `the check by hand found nothing:\n${logLines(place).join('\n')}`,
    });
    await app.main.exec(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal(await updateToasts(app.main), 1);
    assert.match(
      await app.main.exec(() => document.querySelector('app-toast-host').textContent),
      /Velmar 99\.0\.0 est prête/,
    );

    const program = app.program;
    const started = readFileSync(`/proc/${program.pid}/cmdline`, 'utf8').split('\0').slice(1, -1);
    assert.ok(started.includes('--automation'), started.join(' '));
    // The program's web processes lose their program at the restart: they are waited for, or stopped.
    const helpers = descendantsOf(program);
    for (const ref of helpers) track(ref);

    await watchStatus(app.main);
    await clickInPage(app.main, '[data-testid="settings-update-install"] button');
    // Read while the paced download runs: the restart ends this window's page.
    let seen = [];
    await waitUntil(
      async () => {
        if (existsSync(place.argsFile)) throw new Error(`no download progress was shown: ${JSON.stringify(seen)}`);
        try {
          seen = (await app.main.exec(() => window.__statusTexts)) ?? [];
        } catch (error) {
          if (existsSync(place.argsFile)) throw new Error(`the restart came before any progress was read: ${error}`);
          throw error;
        }
        return seen.some((text) => /^Téléchargement… \d+ %$/.test(text));
      },
      { timeoutMs: 90000, intervalMs: 100, message: () => `no download progress was shown: ${JSON.stringify(seen)}` },
    );
    await waitUntil(() => existsSync(place.argsFile), {
      timeoutMs: 90000,
      message: () => `the new release was not started:\n${logLines(place).join('\n')}`,
    });
    assert.ok(await waitForExit(program, 45000), 'the started release did not end');
    await awaitOrStop(helpers);

    // Started again from the same file, with the same arguments; that file is now the release, mode kept.
    assert.deepEqual(readFileSync(place.argsFile, 'utf8').split('\n').slice(0, -1), started);
    assert.ok(readFileSync(place.program).equals(place.release), 'the program file is not the release');
    assert.equal(statSync(place.program).mode & 0o7777, 0o755);
    assert.deepEqual(readdirSync(place.installDir), ['velmar']);

    const messages = logMessages(place);
    const expected = [
      'app démarrée, version 1.4.0',
      'mise à jour trouvée : 99.0.0',
      'installation de 99.0.0 : téléchargement démarré',
      `téléchargement démarré, taille=${place.release.length}`,
      'téléchargement terminé, vérification et remplacement en cours',
      'remplacement terminé, relance de l’application…',
    ];
    let at = 0;
    for (const line of messages) if (line === expected[at]) at++;
    assert.equal(at, expected.length, `updater.log lacks "${expected[at]}" in order:\n${messages.join('\n')}`);
    assert.ok(
      logLines(place).every((line) => /^\d+ /.test(line)),
      logLines(place).join('\n'),
    );
    assert.ok(!messages.some((line) => line.startsWith('installation échouée')), messages.join('\n'));
  },
  { skip, ...launcher() },
);

suite.test(
  'a release changed after signing is refused and leaves the program as it was',
  async (app) => {
    const { place } = current;
    await openUpdatesTab(app.main);
    await checkByHand(app.main);
    await clickInPage(app.main, '[data-testid="settings-update-install"] button');
    let shown = '';
    await waitFor(
      app.main,
      'the refusal was not shown',
      async () => (shown = await statusText(app.main)).startsWith('Installation impossible : '),
      90000,
    );
    assert.match(
      shown,
      /^Installation impossible : signature invalide : le fichier téléchargé n'est pas celui qui a été signé$/,
    );
    assert.ok(readFileSync(place.program).equals(place.installed), 'the program file changed');
    assert.equal(statSync(place.program).mode & 0o7777, 0o755);
    assert.deepEqual(readdirSync(place.installDir), ['velmar']);
    assert.ok(!existsSync(place.argsFile), 'the refused release ran');
    assert.match(logMessages(place).at(-1), /^installation échouée : signature invalide/);
  },
  { skip, ...launcher({ tamper: true }) },
);

suite.test(
  'a second window never checks by itself; it finds the release when asked',
  async (app) => {
    const { place } = current;
    assert.equal(await app.main.value('window_open', {}), 'w2');
    const w2 = await app.waitForWindow('w2');
    // A first check would be due 5 s after the page started; a wait of 5 s begun later in the page ends after it.
    // Begun within those 5 s, what the window posted meanwhile shows whether it checked.
    const watched = await w2.exec(
      () =>
        new Promise((resolve) => {
          const early = performance.now() < 4900;
          const handler = window.webkit.messageHandlers.ipc;
          const post = handler.postMessage.bind(handler);
          const posted = [];
          handler.postMessage = (message) => {
            posted.push(message?.cmd);
            return post(message);
          };
          setTimeout(() => setTimeout(() => resolve({ early, posted }), 0), 5000);
        }),
    );
    assert.ok(!watched.posted.includes('plugin:updater|check'), JSON.stringify(watched.posted));
    // Begun later (a slow start), only the outcome can tell: once the main window's own check has announced the
    // release and a call of w2 has gone round after its wait, w2 shows no announcement of its own.
    await waitFor(
      app.main,
      'the main window did not check by itself',
      async () => (await updateToasts(app.main)) === 1,
    );
    await w2.value('update_log_path');
    await w2.exec(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal(
      await updateToasts(w2),
      0,
      `w2 announced a release by itself (watched from the start: ${watched.early})`,
    );

    await openUpdatesTab(w2);
    assert.match(await checkByHand(w2), /Version 99\.0\.0 disponible/);
    await waitFor(w2, 'no toast after its own check', async () => (await updateToasts(w2)) === 1);
    assert.ok(place.requests().includes('GET /'), place.requests());
  },
  { skip, ...launcher() },
);

// Each test's release, keys and install folder, made when its program starts.
let current = null;
function launcher(options = {}) {
  if (skip) return {};
  return {
    launch: (dirs) => {
      current = prepare(dirs, options);
      return current.run;
    },
  };
}
