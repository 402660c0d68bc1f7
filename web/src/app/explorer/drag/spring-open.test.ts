import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalTree } from '../tree/local-tree';
import { RemoteTree } from '../tree/remote-tree';
import type { DropTarget } from './drag-router';
import { emptyHost, openTab, type OpenTab } from './drag-test-kit';
import { SpringOpen } from './spring-open';

describe('spring-open', () => {
  let tab: OpenTab;
  let remoteOpen: ReturnType<typeof vi.spyOn>;
  let localOpen: ReturnType<typeof vi.spyOn>;

  beforeEach(async () => {
    emptyHost();
    tab = await openTab('h1', '/srv');
    remoteOpen = vi.spyOn(tab.tab.service(RemoteTree)!, 'springOpen').mockResolvedValue(undefined);
    localOpen = vi.spyOn(TestBed.inject(LocalTree), 'springOpen').mockResolvedValue(undefined);
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    sessionStorage.clear();
  });

  const tree = (dir: string): DropTarget => ({ kind: 'remote', session: tab.tab, dir, via: 'tree' });

  it('opens a tree folder after 0.7 s of rest, not after 0.6 s when the pointer moves on', () => {
    const spring = TestBed.inject(SpringOpen);
    spring.consider(tree('/srv/a'));
    vi.advanceTimersByTime(600);
    spring.consider(tree('/srv/b'));
    vi.advanceTimersByTime(600);
    expect(remoteOpen).not.toHaveBeenCalled();
    vi.advanceTimersByTime(100);
    expect(remoteOpen.mock.calls).toEqual([['/srv/b']]);
  });

  it('keeps the wait running over the same folder, and drops it for a target that is not a tree folder', () => {
    const spring = TestBed.inject(SpringOpen);
    spring.consider({ kind: 'local', dir: '/home/ana', via: 'tree' });
    vi.advanceTimersByTime(400);
    spring.consider({ kind: 'local', dir: '/home/ana', via: 'tree' });
    vi.advanceTimersByTime(300);
    expect(localOpen.mock.calls).toEqual([['/home/ana']]);

    spring.consider(tree('/srv/a'));
    vi.advanceTimersByTime(500);
    spring.consider({ kind: 'remote', session: tab.tab, dir: '/srv/a', via: 'row' });
    vi.advanceTimersByTime(1000);
    spring.consider(tree('/srv/a'));
    spring.cancel();
    vi.advanceTimersByTime(1000);
    expect(remoteOpen).not.toHaveBeenCalled();
  });
});
