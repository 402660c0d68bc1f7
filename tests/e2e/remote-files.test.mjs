// The remote file commands answer through the bridge against the harness's
// real sshd: a small tour of a throw-away folder in the key user's home.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { e2eSuite } from './harness/e2e.mjs';

const suite = e2eSuite(import.meta.url);
const env = process.env;
const skip = env.VELMAR_TEST_SSHD === '1' ? false : 'no loopback sshd: run under tests/servers/sshd.sh as root';

suite.test(
  'browse, write, read, copy, chmod, rename, trash and remove over the bridge',
  async (app) => {
    mkdirSync(join(app.dirs.home, '.ssh'), { recursive: true });
    copyFileSync(env.VELMAR_SSHD_KNOWN_HOSTS, join(app.dirs.home, '.ssh', 'known_hosts'));
    const connected = await app.main.call('sftp_connect', {
      host: '127.0.0.1',
      port: Number(env.VELMAR_SSHD_PORT),
      user: env.VELMAR_SSH_KEY_USER,
      keyPath: env.VELMAR_SSHD_CLIENT_KEY_ED25519,
    });
    assert.equal(connected.ok, true, connected.error);
    const connectionId = connected.value;
    const ok = async (cmd, args = {}) => {
      const answer = await app.main.call(cmd, { connectionId, ...args });
      assert.equal(answer.ok, true, `${cmd}: ${answer.error}`);
      return answer.value;
    };

    const home = await ok('sftp_home_dir');
    assert.match(home, /^\//);
    const dir = `${home}/e2e-tour`;
    await ok('sftp_remove_all', { path: dir }).catch(() => {});
    assert.equal(await ok('sftp_mkdir', { path: dir }), null);
    assert.equal(await ok('sftp_write_text', { path: `${dir}/notes.txt`, content: 'bonjour\n' }), null);
    assert.equal(await ok('sftp_read_text', { path: `${dir}/notes.txt`, maxBytes: 1024 }), 'bonjour\n');
    assert.equal(await ok('sftp_read_base64', { path: `${dir}/notes.txt`, maxBytes: 1024 }), 'Ym9uam91cgo=');
    assert.equal(await ok('sftp_create_file', { path: `${dir}/empty` }), null);
    const existing = await app.main.call('sftp_create_file', { connectionId, path: `${dir}/notes.txt` });
    assert.equal(existing.ok, false, 'creating over an existing file must fail');
    assert.equal(await ok('sftp_copy', { from: `${dir}/notes.txt`, to: `${dir}/copy.txt` }), null);
    assert.equal(await ok('sftp_chmod', { path: `${dir}/copy.txt`, mode: '600', recursive: false }), null);
    assert.equal(await ok('sftp_rename', { from: `${dir}/copy.txt`, to: `${dir}/renamed.txt` }), null);

    const listing = await ok('sftp_list_dir', { path: dir });
    assert.deepEqual(
      listing.map((entry) => entry.name),
      ['empty', 'notes.txt', 'renamed.txt'],
    );
    assert.equal(listing.find((entry) => entry.name === 'renamed.txt').mode, 0o600);
    assert.deepEqual(Object.keys(await ok('sftp_stat', { path: `${dir}/notes.txt` })), [
      'exists',
      'isDir',
      'size',
      'mtime',
    ]);

    const moved = await ok('sftp_trash', { path: `${dir}/renamed.txt` });
    assert.equal(moved.origin, `${dir}/renamed.txt`);
    assert.ok(moved.path.startsWith(`${dir}/.velmar-trash/`), moved.path);
    const trashed = await ok('sftp_trash_list', { dir });
    assert.equal(trashed.length, 1);
    assert.equal(typeof (await ok('sftp_trash_size', { dir })), 'number');
    assert.equal(typeof (await ok('sftp_disk_usage', { path: dir })), 'string');
    const stats = await ok('sftp_system_stats');
    assert.deepEqual(Object.keys(stats), ['df', 'mem', 'uptime', 'processes', 'os']);

    assert.equal(await ok('sftp_remove', { path: `${dir}/empty`, isDir: false }), null);
    assert.equal(await ok('sftp_remove_all', { path: dir }), 1); // one shell removal
    assert.deepEqual(await ok('sftp_stat', { path: dir }), { exists: false, isDir: false, size: 0, mtime: 0 });
    assert.equal(await ok('sftp_disconnect'), null);
  },
  { skip },
);
