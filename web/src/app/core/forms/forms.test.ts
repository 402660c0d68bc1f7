import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { Component, signal } from '@angular/core';
import { Modal } from './modal';
import { Input } from './input';
import { TextField } from './text-field';
import { SegmentedControl, type SegmentOption } from '../controls/segmented-control';
import { Slider } from '../controls/slider';

@Component({
  imports: [Modal, Input],
  template: `
    <button id="opener">ouvrir</button>
    @if (lower()) {
      <app-modal title="Bas" [dismissible]="lowerDismissible()" (closed)="lower.set(false)">
        <input type="checkbox" /><app-input id="lower-field" />
      </app-modal>
    }
    @if (upper()) {
      <app-modal title="Haut" (closed)="upper.set(false)"><p>rien à saisir</p></app-modal>
    }
  `,
})
class TwoModals {
  readonly lower = signal(false);
  readonly upper = signal(false);
  readonly lowerDismissible = signal(true);
}

/** A press and a release both on the backdrop. */
const clickBackdrop = (page: HTMLElement) => {
  const backdrop = page.querySelector<HTMLElement>('.backdrop')!;
  backdrop.dispatchEvent(new Event('pointerdown', { bubbles: true }));
  backdrop.click();
};

const escape = () =>
  document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));

describe('modals', () => {
  async function render() {
    const fixture = TestBed.createComponent(TwoModals);
    document.body.append(fixture.nativeElement);
    await fixture.whenStable();
    return { fixture, host: fixture.componentInstance, page: fixture.nativeElement as HTMLElement };
  }

  it('close from the top one by one with Escape, each giving the focus back', async () => {
    const { fixture, host, page } = await render();
    page.querySelector<HTMLElement>('#opener')!.focus();
    host.lower.set(true);
    await fixture.whenStable();
    // The first text field takes the focus, not the check box.
    expect(document.activeElement).toBe(page.querySelector('#lower-field input'));
    host.upper.set(true);
    await fixture.whenStable();
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Haut');

    escape();
    await fixture.whenStable();
    expect([host.lower(), host.upper()]).toEqual([true, false]);
    expect(document.activeElement).toBe(page.querySelector('#lower-field input'));
    escape();
    await fixture.whenStable();
    expect(host.lower()).toBe(false);
    expect(document.activeElement).toBe(page.querySelector('#opener'));
    fixture.nativeElement.remove();
  });

  it('ignore Escape and backdrop clicks when not dismissible; clicks inside never close', async () => {
    const { fixture, host, page } = await render();
    host.lowerDismissible.set(false);
    host.lower.set(true);
    await fixture.whenStable();
    escape();
    clickBackdrop(page);
    await fixture.whenStable();
    expect(host.lower()).toBe(true);

    host.lowerDismissible.set(true);
    await fixture.whenStable();
    page.querySelector<HTMLElement>('.frame')!.click();
    await fixture.whenStable();
    expect(host.lower()).toBe(true);
    clickBackdrop(page);
    await fixture.whenStable();
    expect(host.lower()).toBe(false);
    fixture.nativeElement.remove();
  });

  it('stay open when a press inside is released over the backdrop, keeping what was typed', async () => {
    const { fixture, host, page } = await render();
    host.lower.set(true);
    await fixture.whenStable();
    const field = page.querySelector<HTMLInputElement>('#lower-field input')!;
    field.value = 'à moitié tapé';
    // The browser clicks the nearest element holding both the press and the release: the backdrop.
    field.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    page.querySelector<HTMLElement>('.backdrop')!.click();
    await fixture.whenStable();
    expect(host.lower()).toBe(true);
    expect(page.querySelector<HTMLInputElement>('#lower-field input')!.value).toBe('à moitié tapé');
    fixture.nativeElement.remove();
  });

  it('make the page behind inert while open, keep Tab inside, and give the page back on closing', async () => {
    const { fixture, host, page } = await render();
    host.lower.set(true);
    await fixture.whenStable();
    const opener = page.querySelector<HTMLElement>('#opener')!;
    expect(opener.hasAttribute('inert')).toBe(true);
    expect(page.querySelector('app-modal')!.hasAttribute('inert')).toBe(false);

    const frame = page.querySelector<HTMLElement>('.frame')!;
    const reachable = [...frame.querySelectorAll<HTMLElement>('button, input')];
    const tab = (shiftKey = false) =>
      document.activeElement!.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true }),
      );
    reachable.at(-1)!.focus();
    tab();
    expect(document.activeElement).toBe(reachable[0]);
    tab(true);
    expect(document.activeElement).toBe(reachable.at(-1));

    host.lower.set(false);
    await fixture.whenStable();
    expect(opener.hasAttribute('inert')).toBe(false);
    fixture.nativeElement.remove();
  });
});

describe('app-text-field', () => {
  it('links its hint to its input', async () => {
    const fixture = TestBed.createComponent(TextField);
    fixture.componentRef.setInput('label', 'Port');
    fixture.componentRef.setInput('hint', 'Vide = 22');
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    const hint = element.querySelector('.hint')!;
    expect(element.querySelector('input')!.getAttribute('aria-describedby')).toBe(hint.id);
    expect(hint.textContent).toBe('Vide = 22');
  });
});

describe('app-input', () => {
  it('updates the value once, at the end of a composition', async () => {
    const fixture = TestBed.createComponent(Input);
    await fixture.whenStable();
    const values: string[] = [];
    fixture.componentInstance.value.subscribe((value) => values.push(value));
    const field = (fixture.nativeElement as HTMLElement).querySelector('input')!;

    field.dispatchEvent(new CompositionEvent('compositionstart'));
    field.value = '´';
    field.dispatchEvent(new InputEvent('input', { isComposing: true }));
    field.value = 'é';
    field.dispatchEvent(new InputEvent('input'));
    field.dispatchEvent(new CompositionEvent('compositionend', { data: 'é' }));
    field.value = 'ét';
    field.dispatchEvent(new InputEvent('input'));
    expect(values).toEqual(['é', 'ét']);
    expect(field.getAttribute('spellcheck')).toBe('false');
  });
});

describe('small controls', () => {
  it('a segmented control whose value matches nothing highlights the first option', async () => {
    const fixture = TestBed.createComponent(SegmentedControl<string>);
    const options: SegmentOption[] = [
      { value: 'a', label: 'A' },
      { value: 'b', label: 'B', tone: 'danger' },
    ];
    fixture.componentRef.setInput('options', options);
    fixture.componentRef.setInput('value', 'zzz');
    await fixture.whenStable();
    const checked = () =>
      [...(fixture.nativeElement as HTMLElement).querySelectorAll('[role="radio"]')].map((b) =>
        b.getAttribute('aria-checked'),
      );
    expect(checked()).toEqual(['true', 'false']);
    (fixture.nativeElement as HTMLElement).querySelectorAll<HTMLButtonElement>('[role="radio"]')[1].click();
    await fixture.whenStable();
    expect(fixture.componentInstance.value()).toBe('b');
    expect(checked()).toEqual(['false', 'true']);
  });

  it('a radio group moves its choice with the arrows, Home and End, and is one tab stop', async () => {
    const fixture = TestBed.createComponent(SegmentedControl<string>);
    fixture.componentRef.setInput('options', [
      { value: 'a', label: 'A' },
      { value: 'b', label: 'B' },
      { value: 'c', label: 'C' },
    ]);
    fixture.componentRef.setInput('value', 'a');
    document.body.append(fixture.nativeElement);
    await fixture.whenStable();
    const radios = [...(fixture.nativeElement as HTMLElement).querySelectorAll<HTMLElement>('[role="radio"]')];
    const press = async (key: string) => {
      document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      await fixture.whenStable();
    };
    radios[0].focus();
    await press('ArrowRight');
    expect([fixture.componentInstance.value(), document.activeElement]).toEqual(['b', radios[1]]);
    await press('End');
    expect(fixture.componentInstance.value()).toBe('c');
    await press('ArrowDown');
    expect(fixture.componentInstance.value()).toBe('a');
    await press('ArrowLeft');
    expect(fixture.componentInstance.value()).toBe('c');
    await press('Home');
    expect(fixture.componentInstance.value()).toBe('a');
    expect(radios.map((radio) => radio.getAttribute('tabindex'))).toEqual(['0', '-1', '-1']);
    fixture.nativeElement.remove();
  });

  it('a slider places its fill by the value and ignores input that is no number', async () => {
    const fixture = TestBed.createComponent(Slider);
    fixture.componentRef.setInput('min', 10);
    fixture.componentRef.setInput('max', 20);
    fixture.componentRef.setInput('value', 15);
    await fixture.whenStable();
    expect(fixture.componentInstance.percent()).toBe(50);
    fixture.componentRef.setInput('max', 10);
    expect(fixture.componentInstance.percent()).toBe(0);
    expect((fixture.nativeElement as HTMLElement).querySelector('.legend')).toBeNull();
  });
});
