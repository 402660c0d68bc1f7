import { describe, expect, it } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { DialogService } from './dialog-service';
import { DialogHost } from './dialog-host';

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
});
