// The settings panel in the real window: its shortcut, a change that survives a reload and reaches another window,
// and the configuration export into the Downloads folder.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { e2eSuite } from './harness/e2e.mjs';
import { click, clickInPage, fillForm } from './harness/page-driver.mjs';

const suite = e2eSuite(import.meta.url);

async function waitFor(win, what, check, timeout = 45000) {
  await win.select();
  await win.browser.waitUntil(check, { timeout, interval: 100, timeoutMsg: `window ${win.label}: ${what}` });
}

const panelShown = (win) => win.exec(() => document.querySelector('[data-testid="settings-panel"]') !== null);

// Ctrl+, as the keyboard sends it, with the focus on the page.
async function pressSettingsShortcut(win) {
  await win.exec(() => document.activeElement?.blur());
  await win.browser.keys(['Control', ',']);
}

async function openPanel(win) {
  await pressSettingsShortcut(win);
  await waitFor(win, 'the settings panel did not open', () => panelShown(win));
}


const attributeOf = (win, selector, name) =>
  win.exec((css, attribute) => document.querySelector(css)?.getAttribute(attribute) ?? null, selector, name);

const hiddenFilesSwitch = '[data-setting="showHidden"] [role="switch"]';

suite.test('Ctrl+, opens the settings panel on the Files tab, Escape closes it', async (app) => {
  assert.equal(await panelShown(app.main), false);
  await openPanel(app.main);
  assert.equal(await app.main.testIdText('settings-tab-title'), 'Fichiers');
  await app.main.browser.keys(['Escape']);
  await waitFor(app.main, 'Escape did not close the panel', async () => !(await panelShown(app.main)));
});

suite.test('a change survives a reload and reaches a window opened later and one already open', async (app) => {
  assert.equal(await app.main.value('window_open', {}), 'w2');
  const w2 = await app.waitForWindow('w2');
  assert.equal(await w2.testIdText('panel-form'), 'Connexion');

  await openPanel(app.main);
  assert.equal(await attributeOf(app.main, hiddenFilesSwitch, 'aria-checked'), 'false');
  await clickInPage(app.main, hiddenFilesSwitch);
  await clickInPage(app.main, '[data-tab="about"]');
  await clickInPage(app.main, '[data-testid="settings-language"] [data-value="en"]');
  await waitFor(
    app.main,
    'the panel did not switch to English',
    async () => (await app.main.testIdText('settings-tab-title')) === 'About',
  );

  // The open window hears the change and loads its own English dictionary.
  await waitFor(
    w2,
    'w2 did not follow the language change',
    async () => (await w2.testIdText('panel-form')) === 'Connection',
  );

  await app.main.select();
  await app.main.browser.refresh();
  await app.main.waitForPage();
  // The first frame is French; the English dictionary follows.
  await waitFor(
    app.main,
    'the reloaded window did not come back in English',
    async () => (await app.main.testIdText('panel-form')) === 'Connection',
  );
  await openPanel(app.main);
  assert.equal(await attributeOf(app.main, hiddenFilesSwitch, 'aria-checked'), 'true');

  assert.equal(await app.main.value('window_open', {}), 'w3');
  const w3 = await app.waitForWindow('w3');
  await waitFor(w3, 'w3 did not open in English', async () => (await w3.testIdText('panel-form')) === 'Connection');
  await openPanel(w3);
  assert.equal(await attributeOf(w3, hiddenFilesSwitch, 'aria-checked'), 'true');
});

suite.test('the export writes velmar-reglages-<UTC time>.json with the saved profiles and the dock', async (app) => {
  const downloads = join(app.dirs.home, 'Downloads');
  // A server saved from the form without connecting, and without a secret.
  await fillForm(app, { host: 'depot.example', user: 'deploy', port: 2222, auth: 'password', name: 'dépôt' });
  await click(app, '[data-testid="connect-save"] button');
  await waitFor(app.main, 'the profile was not saved', async () => (await app.main.value('profiles_list')).length === 1);
  await openPanel(app.main);
  await clickInPage(app.main, '[data-tab="data"]');

  const before = new Date();
  await clickInPage(app.main, '[data-testid="settings-export"] button');
  const path = await app.main.testIdText('settings-export-path');
  const after = new Date();

  const [name, ...others] = readdirSync(downloads);
  assert.deepEqual(others, []);
  assert.equal(path, join(downloads, name));
  const stamp = (at) => at.toISOString().slice(0, 16).replace(/[T:]/g, '-');
  assert.ok(
    [before, after].some((at) => name === `velmar-reglages-${stamp(at)}.json`),
    `${name} does not carry the UTC time of the export`,
  );

  const payload = JSON.parse(readFileSync(path, 'utf8'));
  assert.deepEqual(Object.keys(payload), [
    'app',
    'format',
    'version',
    'exportedAt',
    'apparence',
    'disposition',
    'reglages',
    'profils',
  ]);
  assert.equal(payload.app, 'Velmar');
  assert.equal(payload.version, await app.main.value('plugin:app|version'));
  assert.equal(payload.reglages.idleMinutes, 15);
  const saved = payload.profils.map(({ id, name, port, hasSecret }) => ({ id, name, port, hasSecret }));
  assert.deepEqual(saved, [{ id: 'deploy@depot.example:2222', name: 'dépôt', port: 2222, hasSecret: false }]);
  assert.equal(typeof payload.disposition, 'object');
  assert.notEqual(payload.disposition, null);
});
