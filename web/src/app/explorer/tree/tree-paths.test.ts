import { describe, expect, it } from 'vitest';
import { childPath, containsPath, failureDetail, lastSegment, parentPath, pathChain, renamedPath } from './tree-paths';

describe('tree paths', () => {
  it.each<[string, string, string]>([
    ['/', 'etc', '/etc'],
    ['/var', 'log', '/var/log'],
    ['/var/log', 'syslog', '/var/log/syslog'],
  ])('child of %s named %s is %s', (parent, name, path) => {
    expect(childPath(parent, name)).toBe(path);
  });

  it.each<[string, string]>([
    ['/', '/'],
    ['/etc', '/'],
    ['etc', '/'],
    ['/var/log', '/var'],
    ['/var/log/nginx', '/var/log'],
  ])('parent of %s is %s', (path, parent) => {
    expect(parentPath(path)).toBe(parent);
  });

  it.each<[string, string, boolean]>([
    ['/', '/etc', true],
    ['/', '/', false],
    ['/var', '/var/log', true],
    ['/var', '/var', false],
    ['/var', '/variable', false],
    ['/var/log', '/var', false],
  ])('%s contains %s: %s', (outer, inner, contained) => {
    expect(containsPath(outer, inner)).toBe(contained);
  });

  it('walks from the root down to the path itself, whatever the slashes', () => {
    expect(pathChain('/')).toEqual(['/']);
    expect(pathChain('/var/log')).toEqual(['/', '/var', '/var/log']);
    expect(pathChain('/var//log/')).toEqual(['/', '/var', '/var/log']);
  });

  it('labels a folder by its last segment, the root by "/", and collapses a doubled "/" after a rename', () => {
    expect(lastSegment('/srv/www')).toBe('www');
    expect(lastSegment('/')).toBe('/');
    expect(renamedPath('/', 'b')).toBe('/b');
    expect(renamedPath('/srv', 'b')).toBe('/srv/b');
  });

  it.each<[string, string]>([
    ['VELMAR_ERR:read_dir\u001f/root : Permission denied ', '/root : Permission denied'],
    ['outer\u001finner\u001f detail ', 'detail'],
    ['VELMAR_ERR:read_dir\u001f', 'VELMAR_ERR:read_dir\u001f'],
    ['Aucune connexion active', 'Aucune connexion active'],
  ])('a failure %j shows %j', (text, shown) => {
    expect(failureDetail(text)).toBe(shown);
  });
});
