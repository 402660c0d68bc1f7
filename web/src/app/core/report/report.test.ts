import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TestBed } from '@angular/core/testing';
import { installFakeHost, type CommandAnswer } from '../../../testing/fake-host';
import { I18nService } from '../i18n/i18n.service';
import { ToastCenter } from '../toasts/toast-center';
import { ReportDialog } from './report-dialog';
import {
  EMPTY_REPORT,
  ReportService,
  reportArgument,
  reportMailto,
  reportValid,
  type ReportForm,
} from './report.service';

const form = (patch: Partial<ReportForm>): ReportForm => ({
  ...EMPTY_REPORT,
  title: 'Un titre',
  description: 'Ce qui se passe',
  ...patch,
});

describe('report form rules', () => {
  it.each<[string, Partial<ReportForm>, boolean]>([
    ['a two-character title', { title: 'ab' }, false],
    ['three characters once trimmed', { title: '  abc  ' }, true],
    ['blanks around two characters', { title: ' ab\u00a0' }, false],
    ['a 120-character title', { title: 'é'.repeat(120) }, true],
    ['a 121-character title', { title: 'é'.repeat(121) }, false],
    ['a blank description', { description: ' \n\t' }, false],
    ['a description of 10,001 characters', { description: 'x'.repeat(10_001) }, false],
    ['details of 5,001 characters', { details: 'x'.repeat(5_001) }, false],
    ['no address', { email: '' }, true],
    ['a character, "@", a character, "." and a character', { email: 'a@b.c' }, true],
    ['no dot after the "@"', { email: 'moi@exemple' }, false],
    ['a blank inside the address', { email: 'moi @exemple.fr' }, false],
    ['two "@"', { email: 'a@b@c.d' }, false],
    ['blanks around a good address', { email: ' moi@exemple.fr ' }, true],
  ])('%s', (_, patch, valid) => {
    expect(reportValid(form(patch))).toBe(valid);
  });

  it('sends trimmed texts, the French zone, null details for a question and the version without "…"', () => {
    expect(
      reportArgument(
        form({
          kind: 'bug',
          title: ' Titre ',
          description: ' a \n',
          details: ' b ',
          zone: 'settings',
          email: ' x@y.z ',
        }),
        '1.4.0',
      ),
    ).toEqual({
      kind: 'bug',
      title: 'Titre',
      description: 'a',
      details: 'b',
      zone: 'Réglages / apparence',
      version: '1.4.0',
      email: 'x@y.z',
    });
    const question = reportArgument(form({ kind: 'question', details: 'typed before', zone: 'other' }), '…');
    expect(question).toMatchObject({ kind: 'question', details: null, zone: 'Autre', version: '' });
  });

  it('writes the mail with the stamp and title as subject, blank parts left out', () => {
    const mail = reportMailto('aide@exemple.fr', '1.4.0', 'Debian 12', form({ title: ' Vide ', details: '  ' }));
    const url = new URL(mail);
    expect(url.protocol + url.pathname).toBe('mailto:aide@exemple.fr');
    expect(url.searchParams.get('subject')).toBe('Velmar 1.4.0 · Debian 12 · Vide');
    expect(url.searchParams.get('body')).toBe('Ce qui se passe');
    const both = new URL(reportMailto('a@b.c', '1', 'Linux', form({ details: 'étapes & co' })));
    expect(both.searchParams.get('body')).toBe('Ce qui se passe\n\nétapes & co');
  });
});

describe('the report dialog', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function openDialog(answer: CommandAnswer) {
    const host = installFakeHost((cmd, args) => {
      if (cmd === 'plugin:app|version') return '1.4.0';
      if (cmd === 'system_os_label') return 'Debian GNU/Linux 12';
      return answer(cmd, args);
    }, 'main');
    const reports = TestBed.inject(ReportService);
    reports.open();
    const fixture = TestBed.createComponent(ReportDialog);
    document.body.append(fixture.nativeElement);
    const element = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await vi.advanceTimersByTimeAsync(50);
      await fixture.whenStable();
    };
    await settle();
    const find = <T extends HTMLElement>(id: string) => element.querySelector<T>(`[data-testid="${id}"]`);
    const type = async (id: string, text: string) => {
      const field = find(id)!.matches('textarea') ? find(id)! : find(id)!.querySelector('input')!;
      (field as HTMLInputElement).value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await settle();
    };
    const choose = async (id: string, value: string) => {
      find(id)!.querySelector<HTMLButtonElement>(`[data-value="${value}"]`)!.click();
      await settle();
    };
    const sendButton = () => find('report-send')!.querySelector('button')!;
    const cleanup = () => element.remove();
    return { host, reports, element, find, type, choose, settle, sendButton, cleanup };
  }

  it('keeps "Envoyer" disabled until the form is valid, and a question drops its details', async () => {
    const { host, find, type, choose, settle, sendButton, cleanup } = await openDialog(() => null);
    expect(sendButton().disabled).toBe(true);
    expect(find('report-stamp')!.textContent!.trim()).toBe('Velmar 1.4.0 · Debian GNU/Linux 12');
    await type('report-title', 'ab');
    await type('report-description', 'Rien ne se dépose');
    expect(sendButton().disabled).toBe(true);
    await type('report-title', 'abc');
    expect(sendButton().disabled).toBe(false);
    // Enter in a field does not send.
    const title = find('report-title')!.querySelector('input')!;
    title.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    title.form!.requestSubmit();
    await settle();
    expect(host.callsTo('report_send')).toHaveLength(0);

    find('report-add-details')!.querySelector('button')!.click();
    await settle();
    await type('report-details', 'Glisser un fichier');
    await choose('report-kind', 'question');
    expect(find('report-details')).toBeNull();
    expect(find('report-add-details')).toBeNull();
    await choose('report-zone', 'tornel');
    find('report-description')!.dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true, cancelable: true }),
    );
    await settle();
    expect(host.callsTo('report_send').map((call) => call.args)).toEqual([
      {
        report: {
          kind: 'question',
          title: 'abc',
          description: 'Rien ne se dépose',
          details: null,
          zone: 'Tornel',
          version: '1.4.0',
          email: '',
        },
      },
    ]);
    cleanup();
  });

  it('thanks and closes on success', async () => {
    const { reports, type, sendButton, settle, cleanup } = await openDialog(() => null);
    await type('report-title', 'Un titre');
    await type('report-description', 'Un texte');
    sendButton().click();
    await settle();
    expect(reports.isOpen()).toBe(false);
    expect(
      TestBed.inject(ToastCenter)
        .toasts()
        .map((toast) => [toast.kind, toast.message]),
    ).toEqual([['success', 'Merci, c’est bien arrivé.']]);
    cleanup();
  });

  const outcomes: [string, 'fr' | 'en', string][] = [
    ['VELMAR_ERR:report_offline', 'fr', 'Le signalement n’a pas pu partir : vérifie ta connexion.'],
    ['VELMAR_ERR:report_invalid\u001femail, title', 'fr', 'Un champ n’est pas accepté : email, title'],
    ['VELMAR_ERR:report_invalid', 'fr', 'Un champ n’est pas accepté'],
    ['VELMAR_ERR:report_rate', 'fr', 'Trop d’envois d’un coup : réessaie dans quelques minutes.'],
    ['VELMAR_ERR:report_no_key', 'fr', 'Cette version de Velmar ne sait pas envoyer de signalement : écris par mail.'],
    ['VELMAR_ERR:report_unavailable\u001f503', 'fr', 'Le signalement est indisponible pour le moment : 503'],
    ['VELMAR_ERR:report_offline', 'en', 'The report could not be sent: check your connection.'],
    ['VELMAR_ERR:report_invalid\u001femail', 'en', 'A field was not accepted: email'],
    ['VELMAR_ERR:report_rate', 'en', 'Too many reports at once: try again in a few minutes.'],
    ['VELMAR_ERR:report_no_key', 'en', 'This build of Velmar cannot send reports: email instead.'],
    ['VELMAR_ERR:report_unavailable\u001f200', 'en', 'Reporting is unavailable right now: 200'],
  ];
  // Named without the separator, which a terminal would not show.
  it.each(outcomes.map(([answer, lang, text]) => [answer.replace('\u001f', ' + '), lang, answer, text] as const))(
    'shows %s in %s, keeps the form and offers the mail',
    async (_, lang, answer, text) => {
      let refuse: ((error: string) => void) | undefined;
      const dialog = await openDialog((cmd) => {
        if (cmd === 'report_support_address') return 'aide@exemple.fr';
        if (cmd === 'report_send') return new Promise((_, reject) => (refuse = reject));
        return null;
      });
      await TestBed.inject(I18nService).use(lang);
      await dialog.type('report-title', 'Un titre');
      await dialog.type('report-description', 'Un texte');
      dialog.sendButton().click();
      await dialog.settle();
      expect(dialog.sendButton().disabled).toBe(true);
      // A second press while sending sends nothing more.
      dialog.sendButton().click();
      refuse!(answer);
      await dialog.settle();
      expect(dialog.host.callsTo('report_send')).toHaveLength(1);
      expect(dialog.find('report-error')!.textContent!.trim()).toBe(text);
      expect(dialog.reports.isOpen()).toBe(true);
      expect(dialog.find('report-title')!.querySelector('input')!.value).toBe('Un titre');
      expect(dialog.find('report-stamp')).toBeNull();

      dialog.find('report-mail')!.querySelector('button')!.click();
      await dialog.settle();
      const [opened] = dialog.host.callsTo('plugin:opener|open_url');
      const url = new URL((opened!.args as { url: string }).url);
      expect(url.pathname).toBe('aide@exemple.fr');
      expect(url.searchParams.get('subject')).toBe('Velmar 1.4.0 · Debian GNU/Linux 12 · Un titre');
      dialog.cleanup();
    },
  );
});
