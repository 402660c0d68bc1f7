import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { IconSet, STAND_IN_ICON } from '../../core/controls/icon-set';
import { IconCatalogue } from './icon-catalogue';
import { waitForState } from '../../../testing/wait-for-state';

describe('IconCatalogue', () => {
  it('names every icon of the set so that the icon component draws it', async () => {
    const catalogue = TestBed.inject(IconCatalogue);
    await catalogue.load();
    const names = catalogue.names()!;
    expect(names).toEqual(expect.arrayContaining(['alert-circle', 'trash-2', 'grid-2x2', 'a-arrow-down', 'anchor']));

    const icons = TestBed.inject(IconSet);
    const standIn = icons.node(STAND_IN_ICON);
    icons.node('anchor');
    await waitForState(() => expect(icons.node('anchor')).not.toBe(standIn));
    // Only the folder icon and its aliases may draw as the stand-in.
    const drawnAsStandIn = names.filter((name) => icons.node(name) === standIn);
    expect(drawnAsStandIn.every((name) => name.startsWith('folder') || name === 'directory')).toBe(true);
  });
});
