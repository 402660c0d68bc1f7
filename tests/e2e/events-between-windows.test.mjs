// An event emitted by one window's page reaches every window.
import assert from 'node:assert/strict';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);

suite.test('an emitted event reaches both windows', async (app) => {
  assert.equal(await app.main.value('window_open', {}), 'w2');
  const w2 = await app.waitForWindow('w2');
  await app.main.recordEvents();
  await w2.recordEvents();

  const payload = { from: 'w2', items: [1, 'deux', { trois: true }], texte: 'éè' };
  assert.equal(await w2.value('plugin:event|emit', { event: 'e2e:ping', payload }), null);
  for (const win of [app.main, w2]) {
    const received = await win.waitForEvents('e2e:ping');
    assert.deepEqual(received, [{ name: 'e2e:ping', payload }], `${win.label} received ${JSON.stringify(received)}`);
  }

  assert.equal(await app.main.value('plugin:event|emit', { event: 'e2e:pong' }), null);
  for (const win of [app.main, w2]) {
    const received = await win.waitForEvents('e2e:pong');
    assert.deepEqual(
      received,
      [{ name: 'e2e:pong', payload: null }],
      `${win.label} received ${JSON.stringify(received)}`,
    );
  }
  await app.flushEvents();
  assert.equal((await w2.events('e2e:ping')).length, 1, 'w2 received the event more than once');
});
