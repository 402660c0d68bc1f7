// A view never leaves velmar://localhost and never opens a view of its own.
import assert from 'node:assert/strict';

import { e2eSuite, PAGE_URL } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);

async function assertStillOnOwnPage(app, attempt) {
  const page = await app.main.exec(() => ({ href: location.href, marker: window.__e2eMarker ?? null }));
  assert.deepEqual(page, { href: PAGE_URL, marker: 'same document' }, `after ${attempt}: ${JSON.stringify(page)}`);
  const driverUrl = await app.browser.getUrl();
  assert.equal(driverUrl, PAGE_URL, `after ${attempt} the driver reports ${driverUrl}`);
}

suite.test('navigations off the origin are refused and window.open makes no view', async (app) => {
  await app.main.exec(() => {
    window.__e2eMarker = 'same document';
  });

  for (const target of ['https://example.com/', 'data:text/html,<p>ailleurs</p>']) {
    await app.main.exec((url) => {
      location.href = url;
    }, target);
    // The host logs each refusal; once it has, the decision is made.
    await app.waitForOutput(`navigation refusée : ${target}`);
    await assertStillOnOwnPage(app, `location.href = ${target}`);
  }

  const refused = await app.main.exec(() => window.open('https://example.com/') === null);
  assert.equal(refused, true, 'window.open returned a window');
  assert.equal((await app.handles()).length, 1);
  await assertStillOnOwnPage(app, 'window.open');
});

suite.test('a web link that opens a new window goes to the desktop opener', async (app) => {
  await app.main.exec(() => {
    window.__e2eMarker = 'same document';
    const link = Object.assign(document.createElement('a'), {
      href: 'https://example.com/doc?page=2',
      target: '_blank',
      textContent: 'documentation',
    });
    link.dataset.testid = 'e2e-external-link';
    link.style.cssText = 'position: fixed; left: 300px; top: 300px; padding: 20px; z-index: 2147483647';
    document.body.append(link);
  });
  // A real click: a user gesture, unlike a script's window.open.
  await (await app.browser.$('[data-testid="e2e-external-link"]')).click();

  await app.waitForOpenedUrl('https://example.com/doc?page=2');
  assert.deepEqual(app.openedUrls(), ['https://example.com/doc?page=2']);
  assert.equal((await app.handles()).length, 1, 'the link opened a view');
  await assertStillOnOwnPage(app, 'the link click');
});
