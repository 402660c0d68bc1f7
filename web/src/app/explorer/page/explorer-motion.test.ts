import { describe, expect, it } from 'vitest';
import { motionBetween, newlyOpen, type ShownState } from './explorer-motion';

const state = (sessions: string[], panels: string[] = ['server', 'local']): ShownState => ({ sessions, panels });

describe('motionBetween', () => {
  it.each([
    ['a second tab joining the first', state(['s1']), state(['s1', 's2']), 'cut'],
    ['a pair formed from another pair', state(['s1', 's2']), state(['s1', 's3']), 'switch'],
    ['the pair ending', state(['s1', 's2']), state(['s1']), 'switch'],
    ['another tab shown alone', state(['s1']), state(['s2']), 'switch'],
    ['a panel opening', state(['s1']), state(['s1'], ['server', 'local', 'preview']), 'swap'],
    ['a panel closing', state(['s1'], ['server', 'local', 'preview']), state(['s1']), null],
    ['nothing changed', state(['s1']), state(['s1']), null],
    ['a pair forming while a panel opens: the cut wins', state(['s1']), state(['s1', 's2'], ['server2']), 'cut'],
  ])('%s', (_, before, after, expected) => {
    expect(motionBetween(before, after)).toBe(expected);
  });

  it('names the panels a swap plays on', () => {
    expect(newlyOpen(state(['s1'], ['server']), state(['s1'], ['preview', 'server', 'journal']))).toEqual([
      'preview',
      'journal',
    ]);
  });
});
