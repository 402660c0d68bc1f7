// How old the previewed file is, in the header's words: minutes, hours, "hier", days below a month, else its date.
import { formatDate } from '../../core/i18n/formats';
import { ageOfTime } from '../git/git-rows';

export type AgeWords = { readonly key: 'ageNow' | 'ageMinutes' | 'ageHours' | 'ageYesterday' | 'ageDays'; readonly n: number };

/** The age of a modification time (Unix seconds) at `nowMs`: words to look up, or the local date from 30 days on. */
export function fileAge(mtime: number, nowMs: number): AgeWords | { readonly date: string } {
  const age = ageOfTime(mtime, nowMs);
  if (age.key === 'now') return { key: 'ageNow', n: 0 };
  if (age.key === 'minutes') return { key: 'ageMinutes', n: age.n };
  if (age.key === 'hours') return { key: 'ageHours', n: age.n };
  if (age.n === 1) return { key: 'ageYesterday', n: 1 };
  if (age.n < 30) return { key: 'ageDays', n: age.n };
  return { date: formatDate(mtime * 1000) };
}
