import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { I18nService } from '../core/i18n/i18n.service';
import { installFakeHost, removeFakeHost } from '../../testing/fake-host';
import type { Protocol } from './connect-request';
import type { RemoteFs } from './remote-fs';
import { remoteFsFor } from './sftp-fs';

afterEach(() => removeFakeHost());

const ID = 'u@h:22#1';
const JOB = { connectionId: ID, remotePath: '/srv/a', localPath: '/home/u/a', transferId: 't1', resume: false };
const BRIDGE = { fromConnection: 'v@g:22#2', fromPath: '/x', toConnection: ID, toPath: '/y', transferId: 't2' };

/** Each operation, and the command it sends for SFTP and for FTP with its arguments. */
const ROUTES: [string, (fs: RemoteFs) => Promise<unknown>, string, string, Record<string, unknown>][] = [
  ['list', (fs) => fs.list(ID, '/srv'), 'sftp_list_dir', 'ftp_list_dir', { connectionId: ID, path: '/srv' }],
  ['stat', (fs) => fs.stat(ID, '/srv'), 'sftp_stat', 'ftp_stat', { connectionId: ID, path: '/srv' }],
  [
    'readText',
    (fs) => fs.readText(ID, '/a', 10),
    'sftp_read_text',
    'ftp_read_text',
    { connectionId: ID, path: '/a', maxBytes: 10 },
  ],
  [
    'writeText',
    (fs) => fs.writeText(ID, '/a', 'x\n'),
    'sftp_write_text',
    'ftp_write_text',
    { connectionId: ID, path: '/a', content: 'x\n' },
  ],
  ['mkdir', (fs) => fs.mkdir(ID, '/d'), 'sftp_mkdir', 'ftp_mkdir', { connectionId: ID, path: '/d' }],
  [
    'rename',
    (fs) => fs.rename(ID, '/a', '/b'),
    'sftp_rename',
    'ftp_rename',
    { connectionId: ID, from: '/a', to: '/b' },
  ],
  [
    'remove a file',
    (fs) => fs.remove(ID, '/a', false),
    'sftp_remove',
    'ftp_remove',
    { connectionId: ID, path: '/a', isDir: false },
  ],
  [
    'remove a folder',
    (fs) => fs.remove(ID, '/d', true),
    'sftp_remove_all',
    'ftp_remove_all',
    { connectionId: ID, path: '/d' },
  ],
  ['disconnect', (fs) => fs.disconnect(ID), 'sftp_disconnect', 'ftp_disconnect', { connectionId: ID }],
  ['upload', (fs) => fs.upload(JOB), 'sftp_upload', 'ftp_upload', JOB],
  ['download', (fs) => fs.download(JOB), 'sftp_download', 'ftp_download', JOB],
  // One set of commands serves every connection: permissions, server copies and the shared transfer registry.
  [
    'chmod',
    (fs) => fs.chmod(ID, '/a', '755', true),
    'sftp_chmod',
    'sftp_chmod',
    { connectionId: ID, path: '/a', mode: '755', recursive: true },
  ],
  ['copy', (fs) => fs.copy(ID, '/a', '/b'), 'sftp_copy', 'sftp_copy', { connectionId: ID, from: '/a', to: '/b' }],
  ['serverTransfer', (fs) => fs.serverTransfer(BRIDGE), 'sftp_transfer_remote', 'sftp_transfer_remote', BRIDGE],
  [
    'cancelTransfer',
    (fs) => fs.cancelTransfer('t1'),
    'sftp_transfer_cancel',
    'sftp_transfer_cancel',
    { transferId: 't1' },
  ],
];

describe('remote files by protocol', () => {
  it.each(ROUTES)('%s goes out under the protocol’s command', async (_name, run, sftp, ftp, args) => {
    for (const [protocol, command] of [
      ['sftp', sftp],
      ['ftps', ftp],
    ] as [Protocol, string][]) {
      const host = installFakeHost(() => null);
      await run(remoteFsFor(protocol));
      expect(host.calls).toEqual([{ cmd: command, args }]);
    }
  });

  it('connects over SSH with the attempt and the trusted key, over FTPS with TLS', async () => {
    const request = { host: 'h', port: 22, user: 'u', password: 'pw', profileId: null };
    const host = installFakeHost((cmd) => (cmd === 'sftp_connect' ? 'u@h:22#1' : 'ftps://u@h:21#2'));

    await expect(
      remoteFsFor('sftp').connect({ request, attemptId: 'connect-1-a', acceptedKey: 'SHA256:k' }),
    ).resolves.toBe('u@h:22#1');
    await expect(
      remoteFsFor('ftps').connect({
        request: { ...request, protocol: 'ftps', port: 21 },
        attemptId: 'connect-2-b',
        acceptedKey: null,
      }),
    ).resolves.toBe('ftps://u@h:21#2');

    expect(host.calls).toEqual([
      {
        cmd: 'sftp_connect',
        args: {
          host: 'h',
          port: 22,
          user: 'u',
          password: 'pw',
          keyPassphrase: null,
          keyPath: null,
          acceptNewKey: 'SHA256:k',
          profileId: null,
          authMethod: null,
          attemptId: 'connect-1-a',
        },
      },
      {
        cmd: 'ftp_connect',
        args: { host: 'h', port: 21, user: 'u', password: 'pw', secure: true, profileId: null },
      },
    ]);
  });

  it('refuses what FTP cannot do in its own words, sending nothing', async () => {
    const host = installFakeHost(() => null);
    const ftp = remoteFsFor('ftp');

    const i18n = TestBed.inject(I18nService);
    const refusals = () =>
      Promise.all(
        [
          ftp.createFile(ID, '/a'),
          ftp.readBase64(ID, '/a.png', 10),
          ftp.systemStats(ID),
          ftp.diskUsage(ID, '/'),
          ftp.sudo(ID, { op: 'rm_file', path: '/a', path2: null }),
          ftp.sha256(ID, '/a'),
          ftp.trash(ID, '/a'),
        ].map((refused) =>
          refused.then(
            () => 'accepted',
            (error: unknown) => i18n.errorText(error),
          ),
        ),
      );
    expect(await refusals()).toEqual([
      'Création de fichier disponible en SFTP uniquement.',
      'Aperçu d’image disponible en SFTP uniquement.',
      'Stats système disponibles en SFTP uniquement.',
      'Analyse disque disponible en SFTP uniquement.',
      'Élévation disponible en SFTP uniquement.',
      'Empreinte disponible en SFTP uniquement.',
      'Corbeille disponible en SFTP uniquement.',
    ]);
    await i18n.use('en');
    expect((await refusals())[0]).toBe('Creating a file is available over SFTP only.');
    await expect(ftp.activeConnections()).resolves.toEqual([]);
    await ftp.probe(ID);

    expect(host.calls.filter((sent) => /^s?ftp_/.test(sent.cmd))).toEqual([]);
    expect(ftp.can).toMatchObject({ serverCopy: false, reattach: false, checksum: false, sudo: false, images: false });
    expect(ftp.can.writeText).toBe(true);
    expect(remoteFsFor('sftp').can).toMatchObject({
      serverCopy: true,
      reattach: true,
      checksum: true,
      sudo: true,
      images: true,
    });
  });
});
