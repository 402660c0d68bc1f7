// Problem reports: the form's rules, the report the back end receives, and the mail written when it cannot go.
import { Injectable, signal } from '@angular/core';
import { call, type ReportArgument } from '../commands';

export type ReportKind = 'bug' | 'idea' | 'question';
export type ReportZone = 'explorer' | 'tornel' | 'settings' | 'other';

export interface ReportForm {
  kind: ReportKind;
  zone: ReportZone;
  title: string;
  description: string;
  details: string;
  email: string;
}

export const EMPTY_REPORT: Readonly<ReportForm> = {
  kind: 'bug',
  zone: 'other',
  title: '',
  description: '',
  details: '',
  email: '',
};

export const TITLE_MIN = 3;
export const TITLE_MAX = 120;
export const DESCRIPTION_MAX = 10_000;
export const DETAILS_MAX = 5_000;

// The maker reads the zone in French whatever the interface speaks.
const ZONE_SENT: Readonly<Record<ReportZone, string>> = {
  explorer: 'Explorateur',
  tornel: 'Tornel',
  settings: 'Réglages / apparence',
  other: 'Autre',
};

// Something without blanks or "@", an "@", then a name with a dot in it.
const ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/u;

const length = (text: string) => [...text].length;

export function plausibleAddress(text: string): boolean {
  const trimmed = text.trim();
  return trimmed === '' || ADDRESS.test(trimmed);
}

export function reportValid(form: ReportForm): boolean {
  const title = length(form.title.trim());
  return (
    title >= TITLE_MIN &&
    title <= TITLE_MAX &&
    form.description.trim() !== '' &&
    length(form.description) <= DESCRIPTION_MAX &&
    length(form.details) <= DETAILS_MAX &&
    plausibleAddress(form.email)
  );
}

/** What `report_send` receives; the back end adds the system's label. */
export function reportArgument(form: ReportForm, version: string): ReportArgument {
  return {
    kind: form.kind,
    title: form.title.trim(),
    description: form.description.trim(),
    details: form.kind === 'question' ? null : form.details.trim(),
    zone: ZONE_SENT[form.zone],
    version: version.replaceAll('…', ''),
    email: form.email.trim(),
  };
}

/** The stamp naming the build and the system, also the mail's subject line. */
export function reportStamp(version: string, os: string): string {
  return `Velmar ${version} · ${os}`;
}

export function reportMailto(address: string, version: string, os: string, form: ReportForm): string {
  const subject = `${reportStamp(version, os)} · ${form.title.trim()}`;
  const body = [form.description.trim(), form.details.trim()].filter((part) => part !== '').join('\n\n');
  return `mailto:${address}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

@Injectable({ providedIn: 'root' })
export class ReportService {
  readonly #open = signal(false);
  readonly isOpen = this.#open.asReadonly();

  open(): void {
    this.#open.set(true);
  }

  close(): void {
    this.#open.set(false);
  }

  /** Resolves once the service took the report; rejects with the back end's error text. */
  async send(form: ReportForm, version: string): Promise<void> {
    await call('report_send', { report: reportArgument(form, version) });
  }

  /** Opens the system's mail program on the report; a failure to open it is ignored. */
  async writeMail(form: ReportForm, version: string, os: string): Promise<void> {
    try {
      const address = await call('report_support_address');
      await call('plugin:opener|open_url', { url: reportMailto(address, version, os, form) });
    } catch {
      // The fallback is a convenience: nothing more to offer when the desktop has no mail program.
    }
  }
}
