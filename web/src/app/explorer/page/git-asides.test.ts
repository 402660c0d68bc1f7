import { Injector, signal } from '@angular/core';
import { describe, expect, it } from 'vitest';
import { GIT_VIEW, type GitView } from '../../sessions/git-view';
import type { RemoteSession } from '../../sessions/remote-session';
import { TabSession } from '../../sessions/tab-session';
import { gitAsideMap, openGitAsides, placeGitAsides } from './git-asides';

function tabWith(id: string, panelOpen: boolean, inRepo: boolean): TabSession {
  const view: GitView = {
    inRepo: signal(inRepo),
    panelOpen: signal(panelOpen),
    setPanelOpen: () => undefined,
    poke: () => undefined,
    shellStatus: signal(null),
  };
  const tab = new TabSession(id);
  tab.attach({} as RemoteSession, Injector.create({ providers: [{ provide: GIT_VIEW, useValue: view }] }));
  return tab;
}

describe('git asides', () => {
  it('opens beside the terminal of each displayed tab whose panel is open in a repository', () => {
    const first = tabWith('s1', true, true);
    const second = tabWith('s2', true, true);
    expect(openGitAsides([first, second]).map((aside) => [aside.session.id, aside.name])).toEqual([
      ['s1', 'git'],
      ['s2', 'git2'],
    ]);
    const closed = [tabWith('s3', false, true), tabWith('s4', true, false)];
    expect(openGitAsides(closed)).toEqual([]);
    expect([...gitAsideMap(openGitAsides([closed[0], second]))]).toEqual([
      ['terminal', { name: 'git', open: false }],
      ['terminal2', { name: 'git2', open: true }],
    ]);
  });

  it('moves each aside into the column of its name, or back to the holder', () => {
    const host = document.createElement('div');
    host.innerHTML = `
      <div class="holder"><div data-git-aside="git"></div><div data-git-aside="git2"></div></div>
      <div data-dock-aside="git"></div>`;
    const holder = host.querySelector<HTMLElement>('.holder')!;
    placeGitAsides(host, holder);
    expect(host.querySelector('[data-dock-aside="git"] > [data-git-aside="git"]')).not.toBeNull();
    expect(holder.querySelector('[data-git-aside="git2"]')).not.toBeNull();
    host.querySelector('[data-dock-aside="git"]')!.setAttribute('data-dock-aside', 'other');
    placeGitAsides(host, holder);
    expect(holder.querySelector('[data-git-aside="git"]')).not.toBeNull();
  });
});
