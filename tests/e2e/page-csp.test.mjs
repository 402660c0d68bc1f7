// The page runs under the release content security policy: the app renders,
// and no inline or evaluated script can run next to it.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);

// The interface folder the program was built from.
const WEB_DIST =
  process.env.VELMAR_WEB_DIST ?? fileURLToPath(new URL('../../web/dist/velmar/browser/', import.meta.url));

function builtScriptDigests() {
  assert.ok(existsSync(WEB_DIST), `the built interface is not at ${WEB_DIST}: build web/ or set VELMAR_WEB_DIST`);
  return readdirSync(WEB_DIST, { recursive: true })
    .filter((name) => name.endsWith('.js'))
    .map(
      (name) =>
        `'sha256-${createHash('sha256')
          .update(readFileSync(join(WEB_DIST, name)))
          .digest('base64')}'`,
    )
    .sort();
}

function directives(policy) {
  return new Map(
    policy
      .split(';')
      .map((part) => part.trim().split(/\s+/))
      .filter((words) => words[0] !== '')
      .map(([name, ...sources]) => [name, sources]),
  );
}

suite.test('the app renders while inline scripts and eval are refused', async (app) => {
  assert.equal(await app.main.testIdText('panel-form'), 'Connexion');
  assert.equal(await app.main.exec(() => window.__VELMAR__.label), 'main');

  const outcome = await app.main.exec(
    () =>
      new Promise((resolve) => {
        const violations = [];
        document.addEventListener('securitypolicyviolation', (event) =>
          violations.push({ directive: event.effectiveDirective, blocked: event.blockedURI }),
        );
        const script = document.createElement('script');
        script.textContent = 'window.__e2eInlineRan = true;';
        document.head.append(script);
        const failure = (run) => {
          try {
            run();
            return null;
          } catch (error) {
            return error.name;
          }
        };
        const evalError = failure(() => window.eval('1'));
        const functionError = failure(() => new Function('return 1'));
        // Violation reports are queued as tasks; two frames let them arrive.
        requestAnimationFrame(() =>
          requestAnimationFrame(() =>
            resolve({ inlineRan: window.__e2eInlineRan === true, evalError, functionError, violations }),
          ),
        );
      }),
  );
  assert.equal(outcome.inlineRan, false, 'an inline script ran');
  assert.equal(outcome.evalError, 'EvalError');
  assert.equal(outcome.functionError, 'EvalError');
  assert.ok(
    outcome.violations.some(
      (violation) => violation.directive.startsWith('script-src') && violation.blocked === 'inline',
    ),
    `no script-src violation for the inline script: ${JSON.stringify(outcome.violations)}`,
  );
});

suite.test('index.html carries the policy with one digest per script file', async (app) => {
  const served = await app.main.exec(async () => {
    const response = await fetch('/');
    // The digest of a script the page really loaded, from the bytes served.
    const scriptUrl = document.querySelector('script[src]').src;
    const bytes = await (await fetch(scriptUrl)).arrayBuffer();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return {
      status: response.status,
      contentType: response.headers.get('content-type'),
      policy: response.headers.get('content-security-policy'),
      loadedScriptDigest: `'sha256-${btoa(String.fromCharCode(...digest))}'`,
    };
  });
  assert.equal(served.status, 200);
  assert.match(served.contentType, /^text\/html/);
  assert.ok(served.policy, 'no Content-Security-Policy header on index.html');

  const policy = directives(served.policy);
  assert.deepEqual(policy.get('default-src'), ["'self'"]);
  const [self, ...digests] = policy.get('script-src');
  assert.equal(self, "'self'");
  for (const source of digests) assert.match(source, /^'sha256-[A-Za-z0-9+/]{43}='$/);
  const built = builtScriptDigests();
  assert.deepEqual(
    [...digests].sort(),
    built,
    `the policy's digests ${digests.join(' ')} are not those of the script files in ${WEB_DIST}, ` +
      `${built.join(' ')} (was the program rebuilt after the interface?)`,
  );
  assert.ok(
    digests.includes(served.loadedScriptDigest),
    `the loaded script's ${served.loadedScriptDigest} is not listed`,
  );
  assert.deepEqual(policy.get('worker-src'), ['blob:']);
  for (const directive of ['frame-src', 'form-action', 'base-uri']) assert.deepEqual(policy.get(directive), ["'none'"]);
});
