import { describe, expect, it } from 'vitest';
import { createEnvironmentInjector, EnvironmentInjector, DestroyRef } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { listenWhileAlive } from './owned-listen';

describe('listenWhileAlive', () => {
  const owner = () => createEnvironmentInjector([], TestBed.inject(EnvironmentInjector));

  it('hears events while the owner lives, and nothing after', async () => {
    const injector = owner();
    const heard: unknown[] = [];
    listenWhileAlive('e2e:thing', ({ payload }) => heard.push(payload), injector.get(DestroyRef));
    await Promise.resolve();
    window.__velmarEvent!('e2e:thing', 1);
    injector.destroy();
    window.__velmarEvent!('e2e:thing', 2);
    expect(heard).toEqual([1]);
  });

  it('drops a registration confirmed after the owner was destroyed', async () => {
    const injector = owner();
    const heard: unknown[] = [];
    listenWhileAlive('e2e:late', ({ payload }) => heard.push(payload), injector.get(DestroyRef));
    injector.destroy();
    await Promise.resolve();
    window.__velmarEvent!('e2e:late', 1);
    expect(heard).toEqual([]);
  });
});
