// The page connects to the harness's real sshd through the bridge: an unknown
// host key first, then by password and by key once the key is trusted.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);
const env = process.env;
const skip = env.VELMAR_TEST_SSHD === '1' ? false : 'no loopback sshd: run under tests/servers/sshd.sh as root';
const port = Number(env.VELMAR_SSHD_PORT);

suite.test(
  'an unknown host key is shown, then password and key logins work',
  async (app) => {
    mkdirSync(join(app.dirs.home, '.ssh'), { recursive: true });
    const login = {
      host: '127.0.0.1',
      port,
      user: env.VELMAR_SSH_PASSWORD_USER,
      password: env.VELMAR_SSH_PASSWORD_PASSWORD,
      authMethod: 'password',
      attemptId: 'connect-1-aaaaaa',
    };
    const unknown = await app.main.call('sftp_connect', login);
    assert.deepEqual(unknown, { ok: false, error: `VELMAR_UNKNOWN_KEY:${env.VELMAR_SSHD_HOST_KEY_FINGERPRINT}` });

    const accepted = await app.main.call('sftp_connect', {
      ...login,
      acceptNewKey: env.VELMAR_SSHD_HOST_KEY_FINGERPRINT,
      attemptId: 'connect-2-bbbbbb',
    });
    assert.equal(accepted.ok, true, accepted.error);
    assert.match(accepted.value, new RegExp(`^${login.user}@127\\.0\\.0\\.1:${port}#\\d+$`));
    assert.match(readFileSync(join(app.dirs.home, '.ssh', 'known_hosts'), 'utf8'), new RegExp(`\\[127\\.0\\.0\\.1\\]:${port} `));

    const byKey = await app.main.call('sftp_connect', {
      host: '127.0.0.1',
      port,
      user: env.VELMAR_SSH_KEY_USER,
      keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
    });
    assert.equal(byKey.ok, true, byKey.error);

    const active = await app.main.call('sftp_active_connections');
    assert.deepEqual([...active.value].sort(), [accepted.value, byKey.value].sort());
    assert.deepEqual(await app.main.call('sftp_probe', { connectionId: byKey.value }), { ok: true, value: true });
    assert.deepEqual(await app.main.call('sftp_disconnect', { connectionId: byKey.value }), { ok: true, value: null });
    assert.deepEqual(await app.main.call('sftp_active_connections'), { ok: true, value: [accepted.value] });
    assert.deepEqual(await app.main.call('connect_cancel', { attemptId: 'none' }), { ok: true, value: null });
    assert.deepEqual(await app.main.call('set_idle_timeout', { minutes: 15 }), { ok: true, value: null });

    const probe = await app.main.call('probe_server', { host: ' 127.0.0.1 ', port });
    assert.equal(probe.ok, true, probe.error);
    assert.match(probe.value.banner, /^SSH-2\.0-OpenSSH/);
    assert.deepEqual(Object.keys(probe.value), ['banner', 'millis']);
  },
  { skip },
);
