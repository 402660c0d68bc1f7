import { describe, expect, it } from 'vitest';
import { TerminalLoan } from './terminal-loan';

describe('TerminalLoan', () => {
  it('keeps one element per tab, the latest registered, and forgets tabs that are gone', () => {
    const loan = new TerminalLoan();
    const [a, b, c] = [1, 2, 3].map(() => document.createElement('div'));
    loan.register('s1', a);
    loan.register('s2', b);
    loan.register('s1', c);
    expect(loan.cell('s1')).toBe(c);
    expect([...loan.all().keys()]).toEqual(['s1', 's2']);
    loan.keepOnly(['s2', 's3']);
    expect(loan.cell('s1')).toBeNull();
    expect(loan.cell('s2')).toBe(b);
  });

  it.each([
    ['nobody borrowed', [], false],
    ['borrowed', ['borrow'], true],
    ['borrowed then given back', ['borrow', 'release'], false],
    ['borrowed twice', ['borrow', 'borrow'], true],
  ] as const)('%s', (_, steps, borrowed) => {
    const loan = new TerminalLoan();
    for (const step of steps) loan[step]();
    expect(loan.borrowed()).toBe(borrowed);
  });
});
