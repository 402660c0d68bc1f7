import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';
import { waitForState } from '../../../testing/wait-for-state';
import { ContextMenuService } from '../context-menu/context-menu.service';
import { I18nService } from '../i18n/i18n.service';
import { OverflowTools } from './overflow-tools';

const pressed = vi.fn();

@Component({
  imports: [OverflowTools],
  template: `
    <div class="row" appOverflowTools>
      <span class="name">file.txt</span>
      <button type="button" data-overflow-tool (click)="press('Copier')">Copier</button>
      <button type="button" data-overflow-tool (click)="press('Télécharger')">Télécharger</button>
      <button type="button" data-overflow-tool disabled>Enregistrer</button>
      <button type="button" aria-label="Fermer">×</button>
    </div>
  `,
})
class Row {
  press(name: string): void {
    pressed(name);
  }
}

/** jsdom lays nothing out: each shown child counts 100 px (the "…" 20), against a row `room` px wide. */
function measure(row: HTMLElement, room: () => number): void {
  const shown = () =>
    [...row.children].filter((child) => (child as HTMLElement).style.display !== 'none' && !(child as HTMLElement).hidden);
  Object.defineProperty(row, 'clientWidth', { get: room });
  Object.defineProperty(row, 'scrollWidth', {
    get: () => Math.max(room(), shown().reduce((sum, child) => sum + (child.textContent === '…' ? 20 : 100), 0)),
  });
}

describe('OverflowTools', () => {
  it('takes the last tools that do not fit out of the row, offers them behind "…" with their state, and gives them back', async () => {
    let room = 600;
    const fixture = TestBed.createComponent(Row);
    const row = (fixture.nativeElement as HTMLElement).querySelector<HTMLElement>('.row')!;
    measure(row, () => room);
    fixture.detectChanges();
    await fixture.whenStable();
    const more = await waitForState(() => row.querySelector<HTMLButtonElement>('[data-testid="overflow-more"]')!);
    expect(more.getAttribute('aria-label')).toBe(TestBed.inject(I18nService).t('common.moreTools'));
    expect(more.hidden).toBe(true);

    // Five children of 100 px in 330 px: the "…" comes, and the last two tools go; the close button stays.
    room = 330;
    row.append(document.createTextNode(''));
    const folded = () =>
      [...row.querySelectorAll<HTMLElement>('[data-overflow-tool]')]
        .filter((tool) => tool.style.display === 'none')
        .map((tool) => tool.textContent!.trim());
    await waitForState(() => expect(folded()).toEqual(['Télécharger', 'Enregistrer']));
    expect(more.hidden).toBe(false);
    expect(row.lastElementChild).toBe(more);

    const menu = TestBed.inject(ContextMenuService);
    more.click();
    const items = menu.state()!.items;
    expect(items.map((item) => [item.label, item.disabled])).toEqual([
      ['Télécharger', false],
      ['Enregistrer', true],
    ]);
    items[0].action!();
    expect(pressed).toHaveBeenCalledWith('Télécharger');

    room = 600;
    row.append(document.createTextNode(''));
    await waitForState(() => expect(folded()).toEqual([]));
    expect(more.hidden).toBe(true);
  });
});
