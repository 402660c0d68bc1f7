import { TestBed } from '@angular/core/testing';
import { describe, expect, it, onTestFinished } from 'vitest';
import { installFakeHost } from '../../testing/fake-host';
import { TooltipGuard } from './tooltip-guard';

const HIDE = 'plugin:window|hide_tooltip';

/** A titled row in the page with the pointer come onto it. */
function hoveredRow(title: string): HTMLElement {
  const row = document.createElement('div');
  const name = document.createElement('span');
  name.title = title;
  row.append(name);
  document.body.append(row);
  onTestFinished(() => row.remove());
  name.dispatchEvent(new Event('pointerover', { bubbles: true }));
  return name;
}

describe('stale native labels', () => {
  it.each<[string, (name: HTMLElement) => void, number]>([
    ['the hovered row leaves the page (a navigation, a delete)', (name) => name.parentElement!.remove(), 1],
    ['the hovered row takes another entry (a filter, rows kept by position)', (name) => (name.title = 'b.txt'), 1],
    ['something else changes', () => document.body.append(document.createElement('p')), 0],
    ['the hovered row changes but keeps its title', (name) => name.append('x'), 0],
  ])('%s', async (_, change, hides) => {
    const host = installFakeHost();
    TestBed.inject(TooltipGuard).start();
    const name = hoveredRow('a.txt');
    change(name);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.callsTo(HIDE)).toHaveLength(hides);
  });

  it('hides once for a row, and again only for the next row the pointer comes onto', async () => {
    const host = installFakeHost();
    TestBed.inject(TooltipGuard).start();
    const first = hoveredRow('a.txt');
    first.title = 'b.txt';
    await new Promise((resolve) => setTimeout(resolve, 0));
    first.title = 'c.txt';
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.callsTo(HIDE)).toHaveLength(1);
    hoveredRow('d.txt').remove();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.callsTo(HIDE)).toHaveLength(2);
  });
});
