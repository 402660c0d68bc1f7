import { afterEach, describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { appCommands } from './app-commands';
import { watching } from './tornel/tornel-test-kit';
import { TornelView } from './workbench/dock/tornel-view';

const tornelCommand = () =>
  TestBed.runInInjectionContext(appCommands)
    .commands()
    .find((c) => c.id === 'tornel');

afterEach(() => TestBed.resetTestingModule());

describe('the window palette commands', () => {
  it('offers no Tornel switch before a session is settled', () => {
    expect(tornelCommand()).toBeUndefined();
  });

  it('switches to Tornel once a session is settled, as its shortcut does', async () => {
    await watching('');
    tornelCommand()!.run();
    expect(TestBed.inject(TornelView).open()).toBe(true);
  });
});
