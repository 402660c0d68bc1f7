import { describe, expect, it } from 'vitest';
import { connectionIdentity, remotePathLines, scpLine, shellQuoted } from './connection-identity';

describe('connection identity', () => {
  it.each<[string, ReturnType<typeof connectionIdentity>]>([
    ['root@host:2222#3', { user: 'root', host: 'host', port: 2222 }],
    ['ana@10.0.0.5:22#12', { user: 'ana', host: '10.0.0.5', port: 22 }],
    ['ftp://user@host:21#4', { user: 'user', host: 'host', port: 21 }],
    ['ftps://deploy@files.example.org:990#7', { user: 'deploy', host: 'files.example.org', port: 990 }],
    ['me@mail.example@host:22#1', { user: 'me@mail.example', host: 'host', port: 22 }],
    ['ana@host#2', { user: 'ana', host: 'host', port: 22 }],
    ['disk://local', null],
    ['host:22#1', null],
    ['ana@:22#1', null],
    ['ana@host:x#1', null],
  ])('%s reads as %j', (id, identity) => {
    expect(connectionIdentity(id)).toEqual(identity);
  });

  it('writes the scp line with -P only off port 22, each path quoted, into the current folder', () => {
    const on2222 = connectionIdentity('root@host:2222#3')!;
    const on22 = connectionIdentity('root@host:22#3')!;
    expect(scpLine(on2222, ['/etc/nginx/nginx.conf'])).toBe("scp -P 2222 root@host:'/etc/nginx/nginx.conf' .");
    expect(scpLine(on22, ['/a b', "/it's"])).toBe("scp root@host:'/a b' root@host:'/it'\\''s' .");
    expect(shellQuoted("'")).toBe("''\\'''");
  });

  it('writes one user@host:path a line for the remote paths', () => {
    expect(remotePathLines(connectionIdentity('ana@srv:22#1')!, ['/srv/a', '/srv/b c'])).toBe(
      'ana@srv:/srv/a\nana@srv:/srv/b c',
    );
  });
});
