import { ChangeDetectionStrategy, Component, signal, viewChild } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import type { ListingEntry } from '../../sessions/directory-listing';
import { FILE_ROW_HEIGHT, FilePane } from './file-pane';
import { LOCAL_VIEW_KEY } from './local-view';

const file = (name: string): ListingEntry => ({ name, isDir: false, size: 1 });
const dir = (name: string): ListingEntry => ({ name, isDir: true, size: 0 });

@Component({
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [FilePane],
  template: `
    <app-file-pane
      title="Local"
      icon="monitor"
      [path]="path()"
      [entries]="entries()"
      [selected]="selected()"
      [cut]="cut()"
      [dirsOnly]="dirsOnly()"
      [treeToggle]="true"
      [anchorable]="true"
      [anchored]="anchored()"
      [atRoot]="false"
      actionIcon="upload"
      actionLabel="Envoyer vers le serveur"
      [(filter)]="filter"
      (entryClick)="events.push('click ' + $event.entry.name)"
      (entryMenu)="events.push('menu ' + $event.entry.name)"
      (openDir)="events.push('open ' + $event.name)"
      (fileAction)="events.push('action ' + $event.name)"
      (blankClick)="events.push('blank')"
      (areaMenu)="events.push('area')"
      (navigateUp)="events.push('up')"
      (selectionSend)="events.push('send')"
      (selectionRemove)="events.push('remove')"
    >
      <div paneTree data-testid="projected-tree">arbre</div>
    </app-file-pane>
  `,
})
class PaneHost {
  readonly path = signal('/home/ana');
  readonly entries = signal<readonly ListingEntry[]>([]);
  readonly selected = signal<readonly ListingEntry[]>([]);
  readonly cut = signal<readonly string[]>([]);
  readonly dirsOnly = signal(false);
  readonly anchored = signal(false);
  readonly filter = signal('');
  readonly events: string[] = [];
  readonly pane = viewChild.required(FilePane);
}

async function render(entries: readonly ListingEntry[]) {
  const fixture: ComponentFixture<PaneHost> = TestBed.createComponent(PaneHost);
  fixture.componentInstance.entries.set(entries);
  await fixture.whenStable();
  const page = fixture.nativeElement as HTMLElement;
  return {
    fixture,
    host: fixture.componentInstance,
    page,
    rows: () => [...page.querySelectorAll<HTMLElement>('[data-entry]')],
    list: () => page.querySelector<HTMLElement>('[data-testid="file-pane-list"]')!,
    byTestId: (id: string) => page.querySelector<HTMLElement>(`[data-testid="${id}"]`),
  };
}

const many = Array.from({ length: 10_000 }, (_, index) => file(`f${String(index).padStart(5, '0')}`));

describe('FilePane rows', () => {
  it('draws only a window of 10,000 entries and keeps the full height around it', async () => {
    const { rows, list } = await render(many);
    const drawn = rows();
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(100);
    expect(drawn[0].dataset['entry']).toBe('f00000');
    expect(drawn[0].dataset['dir']).toBe('false');
    const [before, after] = [list().firstElementChild as HTMLElement, list().lastElementChild as HTMLElement];
    expect(before.style.height).toBe('0px');
    expect(after.style.height).toBe(`${(10_000 - drawn.length) * FILE_ROW_HEIGHT}px`);
  });

  it('follows the scroll, and revealEntry brings a far row into view', async () => {
    const { fixture, host, rows, list } = await render(many);
    list().scrollTop = 3000 * FILE_ROW_HEIGHT;
    list().dispatchEvent(new Event('scroll'));
    await fixture.whenStable();
    const names = rows().map((row) => row.dataset['entry']);
    expect(names).toContain('f03000');
    expect(names).not.toContain('f00000');

    host.pane().revealEntry('f08000');
    await fixture.whenStable();
    expect(rows().map((row) => row.dataset['entry'])).toContain('f08000');
    expect(list().scrollTop).toBeGreaterThanOrEqual(7990 * FILE_ROW_HEIGHT);
    expect(rows().length).toBeLessThan(100);
  });

  it('moves the keyboard focus with revealEntry when the list has it', async () => {
    const { fixture, host, page, list } = await render(many);
    list().focus();
    host.pane().revealEntry('f00003');
    await fixture.whenStable();
    expect((page.ownerDocument.activeElement as HTMLElement).dataset['entry']).toBe('f00003');
    host.pane().revealEntry('f06000');
    await fixture.whenStable();
    expect((page.ownerDocument.activeElement as HTMLElement).dataset['entry']).toBe('f06000');
  });

  it('marks picked, joined and cut rows, and lists folders only when asked', async () => {
    const entries = [dir('a'), file('b'), file('c'), dir('d')];
    const { fixture, host, rows } = await render(entries);
    host.selected.set([entries[1], entries[2]]);
    host.cut.set(['d']);
    await fixture.whenStable();
    const classes = rows().map((row) => [
      row.dataset['entry'],
      row.getAttribute('aria-selected'),
      row.classList.contains('joined-above'),
      row.classList.contains('joined-below'),
      row.classList.contains('cut'),
    ]);
    expect(classes).toEqual([
      ['a', 'false', false, false, false],
      ['b', 'true', false, true, false],
      ['c', 'true', true, false, false],
      ['d', 'false', false, false, true],
    ]);
    host.dirsOnly.set(true);
    await fixture.whenStable();
    expect(rows().map((row) => row.dataset['entry'])).toEqual(['a', 'd']);
  });

  it('Enter opens the entry that had the focus, also once its row element shows another entry', async () => {
    const { fixture, host, rows } = await render([dir('logs'), dir('data')]);
    rows()[0].focus();
    host.entries.set([dir('backups'), dir('logs'), dir('data')]);
    await fixture.whenStable();
    expect(rows()[0].dataset['entry']).toBe('backups');
    rows()[0].dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true }));
    await fixture.whenStable();
    expect(host.events).toEqual(['open logs']);
  });

  it('tells a row click from a click on the empty list, opens folders only, and gives files the action', async () => {
    const { fixture, host, rows, list } = await render([dir('logs'), file('a.txt')]);
    const [folder, plain] = rows();
    folder.click();
    folder.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    plain.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    folder.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true }));
    plain.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    list().click();
    list().dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    expect(folder.querySelector('button')).toBeNull();
    const action = plain.querySelector('button')!;
    expect(action.getAttribute('aria-label')).toBe('Envoyer vers le serveur : a.txt');
    action.click();
    await fixture.whenStable();
    expect(host.events).toEqual([
      'click logs',
      'open logs',
      'open logs',
      'menu a.txt',
      'blank',
      'area',
      'action a.txt',
    ]);
  });
});

describe('FilePane frame', () => {
  it('reads "Dossier vide" or "Rien ne correspond", and Escape empties the filter', async () => {
    const { fixture, host, page, byTestId } = await render([]);
    expect(page.querySelector('.empty')?.textContent).toBe('Dossier vide');
    const field = byTestId('file-pane-filter')!.querySelector('input')!;
    expect(field.placeholder).toBe('Filtrer');
    expect(field.getAttribute('aria-label')).toBe('Filtrer : Local');

    host.filter.set('  log ');
    await fixture.whenStable();
    expect(page.querySelector('.empty')?.textContent).toBe('Rien ne correspond');
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await fixture.whenStable();
    expect(host.filter()).toBe('');

    host.pane().focusFilter();
    expect(page.ownerDocument.activeElement).toBe(field);
  });

  it('shows the selection bar with the files among the selection', async () => {
    const entries = [dir('logs'), file('a'), file('b')];
    const { fixture, host, byTestId } = await render(entries);
    expect(byTestId('selection-bar')).toBeNull();
    host.selected.set(entries);
    await fixture.whenStable();
    expect(byTestId('selection-count')?.textContent).toBe('3 sélectionnés');
    expect(byTestId('selection-action')?.querySelector('button')?.getAttribute('aria-label')).toBe(
      'Envoyer les fichiers',
    );
    expect(byTestId('selection-copy')?.textContent?.trim()).toBe('Copier les chemins');
    byTestId('selection-action')!.querySelector('button')!.click();
    byTestId('selection-delete')!.querySelector('button')!.click();
    expect(host.events).toEqual(['send', 'remove']);

    host.selected.set([entries[0]]);
    await fixture.whenStable();
    expect(byTestId('selection-count')?.textContent).toBe('1 sélectionné');
    expect(byTestId('selection-action')).toBeNull();
  });

  it('switches to the projected tree and stores the choice at once', async () => {
    const { fixture, byTestId } = await render([file('a')]);
    const toggle = byTestId('file-pane-view')!;
    expect(toggle.title).toBe("Afficher l'arborescence");
    expect(byTestId('file-pane-tree')!.hidden).toBe(true);
    toggle.click();
    await fixture.whenStable();
    expect(localStorage.getItem(LOCAL_VIEW_KEY)).toBe('tree');
    expect(toggle.title).toBe('Afficher la liste');
    expect(byTestId('file-pane-list')).toBeNull();
    expect(byTestId('file-pane-filter')).toBeNull();
    expect(byTestId('file-pane-tree')!.hidden).toBe(false);
    expect(byTestId('projected-tree')?.textContent).toBe('arbre');
  });

  it('opens in the tree only when "tree" is stored', async () => {
    localStorage.setItem(LOCAL_VIEW_KEY, 'arbre');
    let view = await render([]);
    expect(view.byTestId('file-pane-list')).not.toBeNull();
    view.fixture.destroy();
    TestBed.resetTestingModule();
    localStorage.setItem(LOCAL_VIEW_KEY, 'tree');
    view = await render([]);
    expect(view.byTestId('file-pane-list')).toBeNull();
  });

  it('titles the anchor after its state and disables the parent button while loading', async () => {
    const { fixture, host, byTestId, page } = await render([]);
    const anchor = byTestId('file-pane-anchor')!;
    expect(anchor.title).toBe('Ouvrir ce dossier au démarrage');
    host.anchored.set(true);
    await fixture.whenStable();
    expect(anchor.title).toBe('Ce dossier est celui d’ouverture. Cliquer pour retirer l’ancre.');
    expect(anchor.getAttribute('aria-pressed')).toBe('true');
    const up = byTestId('file-pane-up') as HTMLButtonElement;
    expect(up.disabled).toBe(false);
    expect(up.title).toBe('Dossier parent');
    up.click();
    expect(host.events).toEqual(['up']);
    expect(page.querySelector('.path')?.getAttribute('title')).toBe('/home/ana');
  });

  it('shows a folder path holding a bidirectional control escaped', async () => {
    const { fixture, host, byTestId } = await render([]);
    host.path.set('/home/ana/x\u202Egpj.exe');
    await fixture.whenStable();
    const path = byTestId('file-pane-path')!;
    expect(path.textContent).toBe('/home/ana/x<U+202E>gpj.exe');
    expect(path.title).toBe('/home/ana/x<U+202E>gpj.exe');
  });
});
