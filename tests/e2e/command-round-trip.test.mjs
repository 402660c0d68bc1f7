// A page calls program commands through the bridge and gets the value or the
// command layer's error text back unchanged.
import assert from 'node:assert/strict';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);

suite.test('commands answer their value or their error text', async (app) => {
  assert.deepEqual(await app.main.call('clip_get'), { ok: true, value: null });
  assert.deepEqual(await app.main.call('nope', {}), { ok: false, error: 'Command nope not found' });
  assert.deepEqual(await app.main.call('sftp_transfer_cancel', {}), {
    ok: false,
    error: 'command sftp_transfer_cancel missing required key transferId',
  });
  assert.deepEqual(await app.main.call('plugin:app|version'), { ok: true, value: '1.4.0' });
});
