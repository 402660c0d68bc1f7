// Transfers through the bridge against the harness's real sshd: an upload, a
// download back, a copy between two connections, and the digests agreeing.
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);
const env = process.env;
const skip = env.VELMAR_TEST_SSHD === '1' ? false : 'no loopback sshd: run under tests/servers/sshd.sh as root';

suite.test(
  'upload, download, server-to-server copy and digests over the bridge',
  async (app) => {
    mkdirSync(join(app.dirs.home, '.ssh'), { recursive: true });
    copyFileSync(env.VELMAR_SSHD_KNOWN_HOSTS, join(app.dirs.home, '.ssh', 'known_hosts'));
    const connect = async () => {
      const answer = await app.main.call('sftp_connect', {
        host: '127.0.0.1',
        port: Number(env.VELMAR_SSHD_PORT),
        user: env.VELMAR_SSH_KEY_USER,
        keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
      });
      assert.equal(answer.ok, true, answer.error);
      return answer.value;
    };
    const first = await connect();
    const second = await connect();
    const call = async (cmd, args) => {
      const answer = await app.main.call(cmd, args);
      assert.equal(answer.ok, true, `${cmd}: ${answer.error}`);
      return answer.value;
    };

    const bytes = randomBytes(3 * 1024 * 1024 + 17);
    const digest = createHash('sha256').update(bytes).digest('hex');
    const local = join(app.dirs.home, 'payload.bin');
    writeFileSync(local, bytes);
    const home = await call('sftp_home_dir', { connectionId: first });
    const remote = `${home}/e2e-payload.bin`;
    const copy = `${home}/e2e-payload-copy.bin`;

    await call('sftp_upload', { connectionId: first, localPath: local, remotePath: remote, transferId: 'up-1', resume: false });
    assert.equal(await call('sftp_sha256', { connectionId: first, path: remote }), digest);

    const back = join(app.dirs.home, 'back.bin');
    await call('sftp_download', { connectionId: first, remotePath: remote, localPath: back, transferId: 'down-1', resume: false });
    assert.ok(readFileSync(back).equals(bytes));
    assert.equal(existsSync(`${back}.velmarpart`), false);
    assert.equal(await call('local_sha256', { path: back }), digest);

    await call('sftp_transfer_remote', {
      fromConnection: first,
      fromPath: remote,
      toConnection: second,
      toPath: copy,
      transferId: 'copy-1',
    });
    assert.equal(await call('sftp_sha256', { connectionId: second, path: copy }), digest);

    await call('sftp_remove', { connectionId: first, path: remote, isDir: false });
    await call('sftp_remove', { connectionId: first, path: copy, isDir: false });
  },
  { skip },
);
