// The module guide: what it says matches what the host does, it is drawn without markup, and it is fetched once.
import { readFileSync } from 'node:fs';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';
import { NO_CONNECTION } from '../sessions/remote-session';
import { waitForState } from '../../testing/wait-for-state';
import { renderGuide } from './guide-markdown';
import { MODULE_METHODS, PERMISSION_REFUSED, REQUEST_TOO_LARGE, STORAGE_FULL, UNKNOWN_METHOD } from './module-gate';
import { ModuleGuide } from './module-guide';
import { RENDER_SHAPE_REFUSAL } from './module-view';
import { modulesFr } from './modules.fr';

// The tests run from web/.
const GUIDE = readFileSync('src/assets/module-development.md', 'utf8');

describe('the module guide', () => {
  it('names every wire method, permission and refusal the host has', () => {
    const named = [
      ...MODULE_METHODS.keys(),
      ...new Set([...MODULE_METHODS.values()].filter((permission) => permission !== null)),
      PERMISSION_REFUSED.trim(),
      UNKNOWN_METHOD.trim(),
      REQUEST_TOO_LARGE,
      STORAGE_FULL,
      RENDER_SHAPE_REFUSAL,
      NO_CONNECTION,
      modulesFr.host.flooded,
    ];
    expect(named.filter((text) => !GUIDE.includes(text))).toEqual([]);
  });

  it('draws headings, tables, lists and code, and keeps markup in the text as text', () => {
    const fragment = renderGuide(
      document,
      '# Titre\n\nUn **gras** et `code` <b>x</b>\n\n| a | b |\n|---|---|\n| 1 | <i>2</i> |\n\n- [x] fait\n- reste\n\n```js\nvar a = "<script>";\n```\n',
    );
    const host = document.createElement('div');
    host.append(fragment);
    expect([...host.children].map((child) => child.tagName)).toEqual(['H2', 'P', 'TABLE', 'UL', 'PRE']);
    expect(host.querySelector('p')!.textContent).toBe('Un gras et code <b>x</b>');
    expect([...host.querySelectorAll('td')].map((cell) => cell.textContent)).toEqual(['1', '<i>2</i>']);
    expect(host.querySelector<HTMLInputElement>('li input')!.checked).toBe(true);
    expect(host.querySelector('pre code')!.textContent).toBe('var a = "<script>";');
    expect(host.querySelectorAll('b, i, script').length).toBe(0);
  });

  it('is fetched once however often it opens, and a failure names the status and the address', async () => {
    const fetched = vi
      .spyOn(globalThis, 'fetch')
      .mockResolvedValueOnce(new Response('', { status: 404 }))
      .mockResolvedValue(new Response('# Guide'));
    const guide = TestBed.inject(ModuleGuide);
    guide.open();
    await waitForState(() => expect(guide.error()).toMatch(/^404 sur .*assets\/module-development\.md$/));
    guide.close();
    guide.open();
    await waitForState(() => expect(guide.text()).toBe('# Guide'));
    guide.close();
    guide.open();
    expect(fetched).toHaveBeenCalledTimes(2);
  });
});
