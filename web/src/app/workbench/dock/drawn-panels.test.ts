import { describe, expect, it } from 'vitest';
import { absentNodeIds, drawnIndex, drawnTabs, layoutIndex, shownTab } from './drawn-panels';
import { group, split } from './layout-node';

const provided = (panel: string) => !['logs', 'terminal', 'preview'].includes(panel);

describe('the drawn part of a layout', () => {
  const bottom = group(['logs', 'transfers', 'terminal', 'journal'], 'terminal');

  it('tabs only provided panels and shows the first of them while the active one is missing', () => {
    expect(drawnTabs(bottom, provided)).toEqual(['transfers', 'journal']);
    expect(shownTab(bottom, provided)).toBe('transfers');
    expect(shownTab({ ...bottom, active: 'journal' }, provided)).toBe('journal');
    expect(shownTab(group(['logs', 'terminal']), provided)).toBeNull();
  });

  it.each([
    // drawn tab position → place in the group's own list, and back
    [0, 1],
    [1, 3],
    [2, 4],
  ])('maps the drawn position %i to the layout position %i', (drawn, layout) => {
    expect(layoutIndex(bottom, provided, drawn)).toBe(layout);
    expect(drawnIndex(bottom, provided, layout)).toBe(drawn);
  });

  it('marks the groups and splits with nothing drawn', () => {
    const preview = group(['preview']);
    const shells = group(['terminal', 'logs']);
    const right = split('column', [
      [preview, 0.5],
      [shells, 0.5],
    ]);
    const server = group(['server', 'logs']);
    const root = split('row', [
      [server, 0.6],
      [right, 0.4],
    ]);
    expect([...absentNodeIds(root, provided)].sort()).toEqual([preview.id, shells.id, right.id].sort());
  });
});
