import { describe, expect, it } from 'vitest';
import { currentWindowLabel, injectedAppVersion, isMainWindow, windowRole, windowScopedKey } from './window';
import { setWindowLabel } from '../../testing/fake-host';

describe('window identity', () => {
  it('is the main window when the host says nothing', () => {
    setWindowLabel(undefined);
    expect(currentWindowLabel()).toBe('main');
    expect(isMainWindow()).toBe(true);
    expect(injectedAppVersion()).toBeUndefined();
  });

  it.each([
    ['main', 'velmar:dock', 'velmar:dock', 'main'],
    ['w3', 'velmar:dock', 'velmar:dock::w3', 'extra'],
    ['w2', 'velmar:journal', 'velmar:journal::w2', 'extra'],
  ])('in %s, %s is stored under %s', (label, key, scoped, role) => {
    setWindowLabel(label);
    expect(currentWindowLabel()).toBe(label);
    expect(windowScopedKey(key)).toBe(scoped);
    expect(windowRole()).toBe(role);
    expect(injectedAppVersion()).toBe('1.4.0');
  });
});
