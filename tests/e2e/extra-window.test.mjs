// window_open starts another view of the same process, which boots with the
// profile it was opened for.
import assert from 'node:assert/strict';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);

suite.test('a window opened for a profile reads that profile once', async (app) => {
  assert.equal(await app.main.value('window_open', { profileId: 'p-1' }), 'w2');

  const w2 = await app.waitForWindow('w2');
  await w2.testIdText('panel-form');
  assert.equal(await w2.exec(() => window.__VELMAR__.label), 'w2');
  // The new page took its entry at start: nothing is left to read.
  assert.equal(await app.main.value('window_boot_profile', { label: 'w2' }), null);

  const rect = await w2.rect();
  assert.deepEqual(
    { x: rect.x, y: rect.y, width: rect.width, height: rect.height },
    { x: 176, y: 146, width: 1200, height: 800 },
  );
  assert.equal(await app.main.exec(() => window.__VELMAR__.label), 'main');
  assert.equal((await app.handles()).length, 2);
});
