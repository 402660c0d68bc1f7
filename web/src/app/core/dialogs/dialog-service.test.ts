import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { Component, inject, signal } from '@angular/core';
import { Modal } from '../forms/modal';
import { DialogService } from './dialog-service';
import { DialogHost } from './dialog-host';

// A panel that asks a question from inside itself, as the settings' modules tab asks for a module's name.
@Component({
  imports: [Modal, DialogHost],
  template: `
    @if (open()) {
      <app-modal title="Réglages" (closed)="open.set(false)">
        <button id="delete" (click)="ask()">Supprimer</button>
      </app-modal>
    }
    <app-dialog-host />
  `,
})
class PanelAsking {
  readonly open = signal(false);
  readonly answer = signal<string | null | undefined>(undefined);
  readonly #dialogs = inject(DialogService);

  ask(): void {
    void this.#dialogs.prompt({ title: 'Nom ?' }).then((typed) => this.answer.set(typed));
  }
}

describe('DialogService', () => {
  it('answers a confirmation and a prompt through settle', async () => {
    const dialogs = TestBed.inject(DialogService);
    const confirmed = dialogs.confirm({ title: 'Supprimer ?', message: 'Trois fichiers' });
    expect(dialogs.state()).toMatchObject({ kind: 'confirm', confirmLabel: 'Confirmer', danger: false });
    dialogs.settle(true);
    await expect(confirmed).resolves.toBe(true);
    expect(dialogs.state()).toBeNull();

    const named = dialogs.prompt({ title: 'Nouveau dossier', value: 'sans titre' });
    expect(dialogs.state()).toMatchObject({ kind: 'prompt', confirmLabel: 'Valider', value: 'sans titre' });
    dialogs.settle('logs');
    await expect(named).resolves.toBe('logs');
  });

  it('settles a pending question as unanswered when another one opens', async () => {
    const dialogs = TestBed.inject(DialogService);
    const confirmed = dialogs.confirm({ title: 'Écraser ?', message: '' });
    const named = dialogs.prompt({ title: 'Nom' });
    await expect(confirmed).resolves.toBe(false);
    expect(dialogs.state()?.kind).toBe('prompt');

    dialogs.confirm({ title: 'Quitter ?', message: '' });
    await expect(named).resolves.toBeNull();
  });
});

describe('DialogHost', () => {
  async function render() {
    const fixture = TestBed.createComponent(DialogHost);
    await fixture.whenStable();
    return { fixture, page: fixture.nativeElement as HTMLElement, dialogs: TestBed.inject(DialogService) };
  }
  const submitButton = (page: HTMLElement) => page.querySelector<HTMLButtonElement>('button[type="submit"]')!;

  it('answers a prompt with the trimmed name and refuses blanks', async () => {
    const { fixture, page, dialogs } = await render();
    const answer = dialogs.prompt({ title: 'Renommer', value: '   ', placeholder: 'nom' });
    await fixture.whenStable();
    const input = page.querySelector('input')!;
    expect(input.placeholder).toBe('nom');
    expect(submitButton(page).disabled).toBe(true);

    input.value = '  rapport.txt ';
    input.dispatchEvent(new Event('input'));
    await fixture.whenStable();
    page.querySelector('form')!.dispatchEvent(new Event('submit'));
    await expect(answer).resolves.toBe('rapport.txt');
  });

  it('shows a name holding a bidirectional control escaped, and keeps the value to edit as given', async () => {
    const { fixture, page, dialogs } = await render();
    const name = 'facture\u202Egpj.exe';
    const confirmed = dialogs.confirm({ title: `Supprimer « ${name} » ?`, message: name, acknowledge: name });
    await fixture.whenStable();
    expect(page.textContent).toContain('Supprimer « facture<U+202E>gpj.exe » ?');
    expect(page.querySelector('.message')!.textContent).toBe('facture<U+202E>gpj.exe');
    expect(page.textContent).not.toContain('\u202E');
    dialogs.settle(false);
    await expect(confirmed).resolves.toBe(false);

    const renamed = dialogs.prompt({ title: `Renommer « ${name} »`, message: name, value: name, placeholder: name });
    await fixture.whenStable();
    expect(page.textContent).toContain('Renommer « facture<U+202E>gpj.exe »');
    expect(page.textContent).not.toContain('\u202E');
    const input = page.querySelector('input')!;
    expect(input.placeholder).toBe('facture<U+202E>gpj.exe');
    expect(input.value).toBe(name);
    dialogs.settle(input.value);
    await expect(renamed).resolves.toBe(name);
  });

  it('waits for the acknowledgement before confirming, and cancels with null', async () => {
    const { fixture, page, dialogs } = await render();
    const answer = dialogs.confirm({
      title: 'Vider',
      message: 'Tout part.',
      danger: true,
      acknowledge: 'Je comprends',
    });
    await fixture.whenStable();
    page.querySelector('form')!.dispatchEvent(new Event('submit'));
    expect(dialogs.state()).not.toBeNull();
    page.querySelector<HTMLButtonElement>('[role="switch"]')!.click();
    await fixture.whenStable();
    submitButton(page).click();
    await expect(answer).resolves.toBe(true);

    const second = dialogs.confirm({ title: 'Encore', message: '', acknowledge: 'Oui' });
    await fixture.whenStable();
    // Each new question starts with the switch off.
    expect(page.querySelector('[role="switch"]')!.getAttribute('aria-checked')).toBe('false');
    page.querySelector<HTMLButtonElement>('button.ghost')!.click();
    await expect(second).resolves.toBe(false);
  });

  it('asks above a modal opened before it: its field takes the focus and the panel comes back after', async () => {
    const fixture = TestBed.createComponent(PanelAsking);
    document.body.append(fixture.nativeElement);
    const panel = fixture.componentInstance;
    const page = fixture.nativeElement as HTMLElement;
    panel.open.set(true);
    await fixture.whenStable();
    page.querySelector<HTMLButtonElement>('#delete')!.click();
    await fixture.whenStable();

    const host = page.querySelector('app-dialog-host')!;
    const input = host.querySelector('input')!;
    expect(host.closest('[inert]')).toBeNull();
    expect(document.activeElement).toBe(input);
    expect(page.querySelector('#delete')!.closest('[inert]')).not.toBeNull();

    input.value = 'monitor';
    input.dispatchEvent(new Event('input'));
    await fixture.whenStable();
    host.querySelector<HTMLButtonElement>('button[type="submit"]')!.click();
    await fixture.whenStable();
    expect(panel.answer()).toBe('monitor');
    expect(page.querySelector('#delete')!.closest('[inert]')).toBeNull();
    fixture.nativeElement.remove();
  });
});
