// The remote-file clipboard lives in the program: what one window copies,
// another reads, and every window hears of the change.
import assert from 'node:assert/strict';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);

const clip = {
  mode: 'cut',
  connectionId: 'c-41',
  host: 'srv.exemple.fr',
  fromDir: '/var/www/site',
  entries: [
    { name: 'index.html', isDir: false },
    { name: 'médias', isDir: true },
  ],
};

suite.test('a clip set in one window is read in the other, both are told', async (app) => {
  assert.equal(await app.main.value('window_open', {}), 'w2');
  const w2 = await app.waitForWindow('w2');
  await app.main.recordEvents();
  await w2.recordEvents();

  assert.equal(await w2.value('clip_set', { clip }), null);
  assert.deepEqual(await app.main.value('clip_get'), clip);
  for (const win of [app.main, w2]) {
    const received = await win.waitForEvents('clipboard:changed');
    assert.deepEqual(
      received,
      [{ name: 'clipboard:changed', payload: null }],
      `${win.label}: ${JSON.stringify(received)}`,
    );
  }

  assert.equal(await app.main.value('clip_clear'), null);
  assert.equal(await w2.value('clip_get'), null);
  for (const win of [app.main, w2]) {
    const received = await win.waitForEvents('clipboard:changed', { count: 2 });
    assert.equal(received.length, 2, `${win.label} received ${JSON.stringify(received)}`);
  }
});
