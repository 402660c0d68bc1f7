import { describe, expect, it } from 'vitest';
import { entryIcon, fileIconFor, formatterFor, languageFor } from './file-kinds';

describe('what a file name tells the preview', () => {
  it.each([
    ['app.TS', 'typescript'],
    ['view.tsx', 'tsx'],
    ['index.html', 'markup'],
    ['site.webmanifest', 'json'],
    ['deploy.yml', 'yaml'],
    ['nginx.conf', 'ini'],
    ['run.sh', 'bash'],
    ['main.rs', 'rust'],
    ['lib.hpp', 'cpp'],
    ['README.md', 'markdown'],
    ['fix.patch', 'diff'],
    ['Dockerfile', 'docker'],
    ['Containerfile', 'docker'],
    ['GNUmakefile', 'makefile'],
    ['rules.mk', 'makefile'],
    ['.env', 'ini'],
    ['.bash_profile', 'bash'],
    ['.bashrc.bak', null],
    ['.vimrc', null],
    ['notes', null],
    ['archive.tar.gz', null],
  ])('%s is coloured as %s', (name, language) => {
    expect(languageFor(name)).toBe(language);
  });

  it.each([
    ['logo.PNG', 'file-image'],
    ['icon.svg', 'file-image'],
    ['package.json', 'file-json'],
    ['compose.yaml', 'file-config'],
    ['Makefile', 'file-config'],
    ['.zshrc', 'file-shell'],
    ['CHANGES.markdown', 'file-text'],
    ['a.diff', 'file-diff'],
    ['main.go', 'file-code'],
    ['data.bin', 'file'],
  ])('%s shows the icon %s', (name, icon) => {
    expect(fileIconFor(name)).toBe(icon);
  });

  it.each([
    ['package.json', false, 'file-braces'],
    ['deploy.sh', false, 'file-terminal'],
    ['nginx.conf', false, 'file-cog'],
    ['main.go', false, 'file-code'],
    ['src.ts', true, 'folder'],
  ])('a row for %s (folder: %s) draws %s', (name, isDir, drawing) => {
    expect(entryIcon(name, isDir)).toBe(drawing);
  });

  it.each([
    ['a.mjs', 'babel'],
    ['a.jsx', 'babel'],
    ['a.tsx', 'typescript'],
    ['a.json', 'json'],
    ['a.less', 'less'],
    ['a.scss', 'scss'],
    ['a.HTM', 'html'],
    ['a.markdown', 'markdown'],
    ['a.yml', 'yaml'],
    ['a.mts', null],
    ['a.xml', null],
    ['a.py', null],
    ['Makefile', null],
  ])('%s is formatted with %s', (name, parser) => {
    expect(formatterFor(name)).toBe(parser);
  });
});
