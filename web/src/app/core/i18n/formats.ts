// Dates, times and sizes as the page writes them: fixed day-month-year forms whatever the language; the words
// ("hier", the size units) follow the language the window shows.
import { signal } from '@angular/core';
import type { Lang } from '../settings/settings-record';

/**
 * The language of the format words, set by the i18n service. A signal, so a template that writes a size is drawn
 * again when the language changes, without every caller passing the language in.
 */
export const formatLang = signal<Lang>('fr');

type DateInput = Date | number;

const asDate = (value: DateInput) => (value instanceof Date ? value : new Date(value));

const TIME = new Intl.DateTimeFormat('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });
const DATE_TIME = new Intl.DateTimeFormat('fr-FR', {
  day: '2-digit',
  month: '2-digit',
  year: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  hour12: false,
});
const DAY_MONTH = new Intl.DateTimeFormat('fr-FR', { day: '2-digit', month: '2-digit' });
const DAY_MONTH_YEAR = new Intl.DateTimeFormat('fr-FR', { day: '2-digit', month: '2-digit', year: '2-digit' });

/** 24-hour hours, minutes and seconds: "08:05:09". */
export function formatTime(value: DateInput): string {
  return TIME.format(asDate(value));
}

/** Day/month/two-digit year and 24-hour time: "15/12/26 08:05". */
export function formatDateTime(value: DateInput): string {
  return DATE_TIME.format(asDate(value)).replace(',', '').replace(/\s+/g, ' ');
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** Day/month/two-digit year: "15/12/26". */
export function formatDate(value: DateInput): string {
  return DAY_MONTH_YEAR.format(asDate(value));
}

/** The time alone today, "hier " + time yesterday, else the date (without the year in the current one) and time. */
export function relativeStamp(value: DateInput, now: DateInput = Date.now()): string {
  const date = asDate(value);
  const today = asDate(now);
  const time = formatTime(date);
  if (sameDay(date, today)) return time;
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (sameDay(date, yesterday)) return `${formatLang() === 'en' ? 'yesterday' : 'hier'} ${time}`;
  const day = date.getFullYear() === today.getFullYear() ? DAY_MONTH.format(date) : DAY_MONTH_YEAR.format(date);
  return `${day} ${time}`;
}

/** Day, month name and year: French, or British English; a text that is no date comes back unchanged. */
export function longDate(value: string, lang: Lang): string {
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return date.toLocaleDateString(lang === 'en' ? 'en-GB' : 'fr-FR', { day: 'numeric', month: 'long', year: 'numeric' });
}

const SIZE_UNITS: Record<Lang, readonly string[]> = {
  fr: ['o', 'Ko', 'Mo', 'Go', 'To'],
  en: ['B', 'KB', 'MB', 'GB', 'TB'],
};

/** "1023 o", "1.5 Ko", "1.0 Mo" (in English "1023 B", "1.5 KB"): base 1024, one decimal with a point, "To" at most. */
export function formatSize(bytes: number): string {
  const units = SIZE_UNITS[formatLang()];
  if (bytes < 1024) return `${bytes} ${units[0]}`;
  let value = bytes / 1024;
  let unit = 1;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value.toFixed(1)} ${units[unit]}`;
}
