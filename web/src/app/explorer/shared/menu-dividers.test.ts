import { describe, expect, it } from 'vitest';
import type { MenuItem } from '../../core/context-menu/menu-item';
import { tidyDividers } from './menu-dividers';

describe('tidyDividers', () => {
  it('drops separators at either end and next to another', () => {
    const divider: MenuItem = { label: '', divider: true };
    const item = (label: string): MenuItem => ({ label });
    const tidy = tidyDividers([divider, item('a'), divider, divider, item('b'), divider]);
    expect(tidy.map((entry) => (entry.divider ? '—' : entry.label))).toEqual(['a', '—', 'b']);
  });
});
