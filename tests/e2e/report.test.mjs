// Problem reports and what's new in the real window. A report goes from the about tab to the harness's HTTPS server
// after a session that typed, saved and used secrets, none of which reaches the server or any log; a refused field
// is named and the mail fallback reaches the desktop's opener. The what's new sheet opens once for a new version.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';

import { e2eSuite } from './harness/e2e.mjs';
import { waitUntil } from './harness/processes.mjs';
import { httpsFolder, httpsSkip, sshdSkip } from './harness/server-fixtures.mjs';
import {
  click,
  clickInPage,
  connectedId,
  el,
  fillForm,
  pressKeys,
  serverRow,
  submit,
  textOf,
  trustedHome,
  type,
  walkTo,
} from './harness/page-driver.mjs';

const suite = e2eSuite(import.meta.url);
const env = process.env;

const sessionSkip =
  httpsSkip ||
  sshdSkip ||
  (env.VELMAR_TEST_SECRET_SERVICE === '1' ? false : 'no Secret Service: run under tests/servers/secret_service.sh');

const SUPPORT = 'support@velmar.test';
const AUTHOR = 'https://velmar.test/auteur';
const TITLE =
  'Le glisser vers un dossier distant ne dépose rien quand le dossier est en lecture seule pour moi ici'.padEnd(
    120,
    '.',
  );

/** A fresh folder on the HTTPS server answering `/v1/issues` with the reply; `launch` points the run at it. */
function reportServer(reply) {
  const folder = httpsFolder('report');
  mkdirSync(join(folder.dir, 'v1'), { mode: 0o755 });
  writeFileSync(join(folder.dir, 'v1', 'issues.reply.json'), JSON.stringify(reply));
  const base = folder.url;
  const key = `project-key-${Math.random().toString(36).slice(2)}`;
  return {
    key,
    requests: folder.requests,
    env: {
      VELMAR_TEST_REPORT_ENDPOINT: `${base}/v1/issues`,
      VELMAR_TEST_REPORT_KEY: key,
      VELMAR_TEST_SUPPORT_ADDRESS: SUPPORT,
      // No feed in that folder: the main window's own check fails quietly, and writes that to the updater log.
      VELMAR_TEST_UPDATER_ENDPOINT: `${base}/latest.json`,
    },
  };
}

async function waitFor(app, what, check, timeout = 45000) {
  await app.main.select();
  await app.browser.waitUntil(check, { timeout, interval: 100, timeoutMsg: what });
}

async function openAbout(app) {
  await app.main.exec(() => document.activeElement?.blur());
  await app.browser.keys(['Control', ',']);
  await el(app, '[data-tab="about"]');
  await clickInPage(app.main, '[data-tab="about"]');
  await el(app, '[data-testid="settings-report"] button');
}

async function openReport(app) {
  await click(app, '[data-testid="settings-report"] button');
  await el(app, '[data-testid="report-title"] input');
}

async function describe(app, text) {
  await app.main.exec((value) => {
    const area = document.querySelector('[data-testid="report-description"]');
    area.value = value;
    area.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

const sendEnabled = (app) =>
  app.main.exec(() => {
    const button = document.querySelector('[data-testid="report-send"] button');
    return button !== null && !button.disabled;
  });

// The title rules as the form applies them: 3 to 120 characters.
async function checkTitleRules(app) {
  await describe(app, 'Je glisse un fichier sur le dossier, rien ne se passe et aucun message ne s’affiche.');
  for (const [title, accepted] of [
    ['ab', false],
    [TITLE, true],
    [`${TITLE}x`, false],
  ]) {
    await type(app, 'report-title', title);
    await waitFor(
      app,
      `a title of ${[...title].length} characters is ${accepted ? 'refused' : 'accepted'}`,
      async () => (await sendEnabled(app)) === accepted,
    );
  }
  await type(app, 'report-title', TITLE);
  await waitFor(app, 'the form did not become valid', () => sendEnabled(app));
}

const toastText = (app) => app.main.exec(() => document.querySelector('app-toast-host')?.textContent ?? '');

// The secret as written plainly, URL-encoded, and base64-encoded at each of the three alignments.
function encodings(secret) {
  const forms = [secret, encodeURIComponent(secret)];
  for (let shift = 0; shift < 3; shift++) {
    const encoded = Buffer.from('x'.repeat(shift) + secret).toString('base64');
    forms.push(encoded.slice(shift === 0 ? 0 : 4, -4));
  }
  return forms;
}

function filesUnder(dir) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true })
    .map((name) => join(dir, name))
    .filter((path) => statSync(path).isFile());
}

suite.test(
  'after a session with typed, saved and sudo secrets, a report arrives and no secret reached the server or a log',
  async (app) => {
    const { server } = current;
    const secret = env.VELMAR_SSH_SUDO_PASSWORD;
    await trustedHome(app);
    writeFileSync(join(app.dirs.home, '.ssh', 'known_hosts'), readFileSync(env.VELMAR_SSHD_KNOWN_HOSTS, 'utf8'));
    await fillForm(app, {
      user: env.VELMAR_SSH_SUDO_USER,
      port: Number(env.VELMAR_SSHD_PORT),
      auth: 'password',
      secret,
      name: 'banc-report',
    });
    await submit(app);
    await connectedId(app);
    const [profile] = await app.main.value('profiles_list');
    assert.equal(profile.hasSecret, true);

    // A folder made where only root may write: the denied mkdir is retried through sudo with the password.
    const made = `made-by-report-${process.pid}`;
    await walkTo(app, env.VELMAR_SSHD_ROOT_ONLY_DIR);
    await pressKeys(app, { key: 'N', ctrlKey: true, shiftKey: true });
    await type(app, 'dialog-name', made);
    await app.browser.keys('Enter');
    await el(app, serverRow(made));
    assert.ok(statSync(join(env.VELMAR_SSHD_ROOT_ONLY_DIR, made)).isDirectory());

    await openAbout(app);
    // A build that names no author's page shows no link to one (asked after the panel asked, so answered after it).
    assert.equal(await app.main.value('about_author_url'), '');
    await app.main.exec(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal(await app.main.exec(() => document.querySelector('[data-testid="settings-author"]')), null);
    await openReport(app);
    await checkTitleRules(app);
    await click(app, '[data-testid="report-send"] button');
    await waitFor(app, 'no thank-you toast', async () => (await toastText(app)).includes('Merci, c’est bien arrivé.'));
    await waitFor(app, 'the dialog stayed open', () =>
      app.main.exec(() => document.querySelector('[data-testid="report-dialog"]') === null),
    );

    const received = server.requests();
    assert.match(received, /^POST \/report-[^/]+\/v1\/issues HTTP\/1\.1\r\n/m);
    assert.ok(received.includes(`X-Project-Key: ${server.key}`), received);
    // The folder's log also holds the main window's update check; the report is the POST, its body one line.
    const post = received.slice(received.indexOf('POST /'));
    const body = JSON.parse(post.split(/\r?\n\r?\n/)[1].split('\n')[0]);
    assert.equal(body.title, TITLE);
    assert.equal(body.type, 'bug');
    assert.equal(body.zone, 'Autre');
    assert.equal(body.version, '1.4.0');
    assert.equal(body.os, await app.main.value('system_os_label'));

    // The updater log has lines of its own (the start, the failed check); nothing of the session's secrets.
    const logs = filesUnder(app.dirs.state);
    assert.ok(
      logs.some((path) => path.endsWith('updater.log')),
      logs.join('\n'),
    );
    const places = [
      ['the HTTPS server', readFileSync(env.VELMAR_HTTPS_LOG, 'latin1')],
      ['the program output', app.programOutput()],
      ...logs.map((path) => [path, readFileSync(path, 'latin1')]),
    ];
    for (const [where, text] of places) {
      for (const form of encodings(secret)) assert.ok(!text.includes(form), `${where} holds the secret (${form})`);
    }
  },
  {
    skip: sessionSkip,
    launch: () => {
      current = { server: reportServer({ status: 201, body: '{"id": 7}' }) };
      return { env: { ...current.server.env, VELMAR_TEST_SUDO_PASSWORD: env.VELMAR_SSH_SUDO_PASSWORD } };
    },
  },
);

suite.test(
  'a refused field is named, the form is kept, and the mail fallback reaches the desktop opener',
  async (app) => {
    await openAbout(app);
    // The author's page the build names opens in the desktop's browser.
    await click(app, '[data-testid="settings-author"] button');
    await app.waitForOpenedUrl(AUTHOR);
    await openReport(app);
    await checkTitleRules(app);
    await type(app, 'report-email', 'moi@exemple.fr');
    await click(app, '[data-testid="report-send"] button');
    assert.equal(await app.main.testIdText('report-error'), 'Un champ n’est pas accepté : email, title');
    assert.equal(await app.main.exec(() => document.querySelector('[data-testid="report-title"] input').value), TITLE);
    assert.equal(await app.main.exec(() => document.querySelector('[data-testid="report-stamp"]')), null);

    await click(app, '[data-testid="report-mail"] button');
    await waitUntil(() => app.openedUrls().some((url) => url.startsWith(`mailto:${SUPPORT}?`)), {
      timeoutMs: 45000,
      message: () => `no mail reached the opener: ${JSON.stringify(app.openedUrls())}`,
    });
    const mail = new URL(app.openedUrls().find((url) => url.startsWith('mailto:')));
    const os = await app.main.value('system_os_label');
    assert.equal(mail.searchParams.get('subject'), `Velmar 1.4.0 · ${os} · ${TITLE}`);
    assert.match(mail.searchParams.get('body'), /^Je glisse un fichier sur le dossier/);
    assert.ok(current.server.requests().includes('"email":"moi@exemple.fr"'), current.server.requests());
  },
  {
    skip: httpsSkip,
    launch: () => {
      current = {
        server: reportServer({
          status: 400,
          body: JSON.stringify({ issues: { title: ['trop court'], email: ['adresse inconnue'] } }),
        }),
      };
      return { env: { ...current.server.env, VELMAR_TEST_AUTHOR_URL: AUTHOR } };
    },
  },
);

const sheetShown = (app) => app.main.exec(() => document.querySelector('[data-testid="whats-new"]') !== null);
const seenVersion = (app) => app.main.exec(() => localStorage.getItem('velmar:seen-version'));

// The root decides once the version is known, which the connect page's footer shows; a frame later it has.
async function versionSettled(app) {
  await waitFor(app, 'the version did not show', async () =>
    (await textOf(app, '[data-testid="connect-version"]')).includes('1.4.0'),
  );
  await app.main.exec(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function reload(app) {
  await app.main.select();
  await app.browser.refresh();
  await app.main.waitForPage();
}

suite.test("what's new opens once in the main window for a version newer than the one seen", async (app) => {
  // A first start is no update: nothing shows, the version is remembered.
  await versionSettled(app);
  assert.equal(await sheetShown(app), false);
  assert.equal(await seenVersion(app), '1.4.0');

  await app.main.exec(() => localStorage.setItem('velmar:seen-version', '1.3.0'));
  await reload(app);
  await waitFor(app, "what's new did not open", () => sheetShown(app));
  assert.match(await app.main.testIdText('whats-new-badge'), /^installée$/);
  assert.match(await textOf(app, '[data-testid="whats-new"] .pill'), /^v1\.4\.0$/);
  assert.equal(await seenVersion(app), '1.3.0');

  // Another window never opens it by itself.
  assert.equal(await app.main.value('window_open', {}), 'w2');
  const w2 = await app.waitForWindow('w2');
  await w2.exec(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.equal(await w2.exec(() => document.querySelector('[data-testid="whats-new"]') !== null), false);

  await app.main.select();
  await click(app, '[data-testid="whats-new-done"] button');
  await waitFor(app, "what's new did not close", async () => !(await sheetShown(app)));
  assert.equal(await seenVersion(app), '1.4.0');
  await reload(app);
  await versionSettled(app);
  assert.equal(await sheetShown(app), false);
});

let current = null;
