import { describe, expect, it } from 'vitest';
import { splitIdentities } from './split-identities';

describe('splitIdentities', () => {
  it('gives the left session to server and terminal, the right one to their second panels', () => {
    const identities = splitIdentities([
      { id: 's1', title: 'prod' },
      { id: 's6', title: 'recette' },
    ]);
    expect(Object.fromEntries([...identities].map(([panel, { name, side }]) => [panel, `${side} ${name}`]))).toEqual({
      server: 'left prod',
      terminal: 'left prod',
      server2: 'right recette',
      terminal2: 'right recette',
    });
    // Tones follow the session numbers, as the tab bar's do.
    expect(identities.get('server')?.tint).toContain('--session-1');
    expect(identities.get('server2')?.tint).toContain('--session-2');
  });

  it.each([[[]], [[{ id: 's1', title: 'prod' }]]])('names no panel when %j is shown', (shown) => {
    expect(splitIdentities(shown).size).toBe(0);
  });
});
