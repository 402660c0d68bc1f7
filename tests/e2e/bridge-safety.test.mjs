// The bridge answers each call exactly once and only the page's own top-level document; nested frames neither
// load nor get answers, and the desktop opener takes web and mail links only.
import assert from 'node:assert/strict';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);

const MALFORMED = 'appel mal formé : un objet { cmd, args } est attendu, cmd étant un texte';

suite.test('malformed calls each get one error and the program lives on', async (app) => {
  const cases = [
    ['a text', 'clip_get', MALFORMED],
    ['a number', 42, MALFORMED],
    ['null', null, MALFORMED],
    ['an array', ['clip_get'], MALFORMED],
    ['no cmd', { args: {} }, MALFORMED],
    ['cmd not a text', { cmd: 5, args: {} }, MALFORMED],
    ['unknown plugin', { cmd: 'plugin:nope|x', args: {} }, 'nope.x not allowed on window main'],
    ['exit with a text code', { cmd: 'plugin:process|exit', args: { code: 'x' } },
      'argument `code` invalide : un entier de 0 à 255 est attendu'],
    ['exit with a fraction', { cmd: 'plugin:process|exit', args: { code: 1.5 } },
      'argument `code` invalide : un entier de 0 à 255 est attendu'],
    ['exit with a negative code', { cmd: 'plugin:process|exit', args: { code: -1 } },
      'argument `code` invalide : un entier de 0 à 255 est attendu'],
    ['open_url without url', { cmd: 'plugin:opener|open_url', args: {} }, 'argument `url` manquant'],
    ['title without title', { cmd: 'plugin:window|set_title', args: {} }, 'argument `title` manquant'],
  ];
  // All in one page script: one driver round trip for the whole table.
  const replies = await app.main.exec(
    (messages) =>
      Promise.all(
        messages.map((raw) =>
          window.webkit.messageHandlers.ipc.postMessage(raw).then(
            (envelope) => (typeof envelope === 'string' ? envelope : JSON.stringify(envelope)),
            (error) => JSON.stringify({ rejected: String(error) }),
          ),
        ),
      ),
    cases.map(([, message]) => message),
  );
  cases.forEach(([label, , error], index) => {
    assert.deepEqual(JSON.parse(replies[index]), { ok: false, error }, label);
  });
  // Still alive (G_DEBUG=fatal-criticals would have ended it on a second reply), and no call was answered twice.
  assert.deepEqual(await app.main.call('clip_get'), { ok: true, value: null });
  assert.doesNotMatch(app.programOutput(), /seconde réponse/);
}, { budgetMs: 120000 });

suite.test('a message past the size limit is refused with its text', async (app) => {
  // Sent without waiting inside the driver's request: copying 64 MiB takes long on a busy machine.
  await app.main.exec(() => {
    window.__e2eBigReply = null;
    window.webkit.messageHandlers.ipc
      .postMessage({ cmd: 'clip_get', args: { padding: 'x'.repeat(64 * 1024 * 1024 + 1) } })
      .then((envelope) => (window.__e2eBigReply = envelope), (error) => (window.__e2eBigReply = `rejected: ${error}`));
  });
  let reply = null;
  await app.browser.waitUntil(
    async () => {
      reply = await app.main.exec(() => window.__e2eBigReply);
      return reply !== null;
    },
    { timeout: 150000, interval: 500, timeoutMsg: 'the oversized call got no answer' },
  );
  assert.deepEqual(JSON.parse(reply), { ok: false, error: 'appel refusé : message de plus de 64 Mio' });
  assert.deepEqual(await app.main.call('clip_get'), { ok: true, value: null });
}, { budgetMs: 200000 });

suite.test('nested frames neither load nor get answers', async (app) => {
  const outcome = await app.main.exec(async () => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (event) => violations.push(event.effectiveDirective));
    const loaded = [];
    const frame = (attributes) => {
      const element = Object.assign(document.createElement('iframe'), attributes);
      element.addEventListener('load', () => loaded.push(attributes.src ?? 'srcdoc'));
      document.body.append(element);
      return element;
    };
    frame({ src: location.href });
    frame({ src: 'velmar://localhost/index.html' });
    const blank = document.createElement('iframe');
    document.body.append(blank);
    // Wait for the policy's word on both loads.
    for (let i = 0; i < 400 && violations.filter((d) => d === 'frame-src').length < 2; i += 1) {
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    // An about:blank frame shares the origin; its own handler must not serve it.
    const handler = blank.contentWindow.webkit?.messageHandlers?.ipc;
    const reply = handler
      ? await handler.postMessage({ cmd: 'clip_get', args: {} }).then((e) => e, (e) => `rejected: ${e}`)
      : 'no handler';
    const wrapped = handler
      ? await handler.postMessage({ frame: 'guess', call: { cmd: 'clip_get', args: {} } }).then((e) => e, (e) => `rejected: ${e}`)
      : 'no handler';
    return { violations, reply, wrapped };
  });
  assert.deepEqual(outcome.violations.filter((d) => d === 'frame-src').length, 2, JSON.stringify(outcome));
  const refused = JSON.stringify({ ok: false, error: 'appel refusé : seul le document principal peut appeler' });
  for (const reply of [outcome.reply, outcome.wrapped]) {
    assert.ok(reply === 'no handler' || reply === refused, `a nested frame was answered: ${reply}`);
  }
  assert.deepEqual(await app.main.call('clip_get'), { ok: true, value: null });
});

suite.test('the opener takes http, https and mailto only', async (app) => {
  const refused = 'Ouverture refusée : seuls les liens http, https et mailto peuvent être ouverts.';
  for (const url of ['file:///etc/passwd', 'smb://server/share', 'javascript:alert(1)', 'FILE:///etc/hosts', 'ftp://x/', 'nothing']) {
    assert.deepEqual(await app.main.call('plugin:opener|open_url', { url }), { ok: false, error: refused }, url);
  }
  assert.deepEqual(app.openedUrls(), []);
  assert.deepEqual(await app.main.call('plugin:opener|open_url', { url: 'https://example.com/a' }), { ok: true, value: null });
  await app.waitForOpenedUrl('https://example.com/a');
  assert.deepEqual(app.openedUrls(), ['https://example.com/a']);
});
