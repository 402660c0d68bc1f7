// How one transfer reads in the panel: its status line, progress, route and time.
import type { TextParams } from '../../core/i18n/dictionary';
import { formatDateTime } from '../../core/i18n/formats';
import { formatSize } from '../files/file-size';
import type { TransferRecord, VerifyState } from './transfer-record';

type Translate = (key: string, params?: TextParams) => string;

const KEYS = 'explorer.transfers';

/** While active: "12.0 Mo / 40.0 Mo · 2.0 Mo/s"; otherwise the status word. */
export function statusText(record: TransferRecord, resumable: boolean, t: Translate): string {
  switch (record.status) {
    case 'active': {
      let text = formatSize(record.transferred);
      if (record.total > 0) text += ` / ${formatSize(record.total)}`;
      if (record.speed > 0) text += ` · ${t(`${KEYS}.panel.speed`, { size: formatSize(record.speed) })}`;
      return text;
    }
    case 'interrupted':
      return t(`${KEYS}.panel.status.${resumable ? 'interrupted' : 'interruptedElsewhere'}`);
    default:
      return t(`${KEYS}.panel.status.${record.status}`);
  }
}

/** 100 when done, 0 while the size is unknown, else the share moved. */
export function progressPercent(record: TransferRecord): number {
  if (record.status === 'done') return 100;
  if (record.total <= 0) return 0;
  return Math.min(100, Math.round((record.transferred / record.total) * 100));
}

/** A path's folder, shortened: "/" at the top, in full up to two components, else "…/" + the last two. */
export function shortParent(path: string): string {
  const cut = path.lastIndexOf('/');
  const parent = cut < 0 ? '' : path.slice(0, cut);
  const parts = parent.split('/').filter((part) => part !== '');
  if (parts.length === 0) return '/';
  if (parts.length <= 2) return parent;
  return `…/${parts.slice(-2).join('/')}`;
}

/** The given route, else source folder → destination folder. */
export function routeLine(record: TransferRecord): string {
  if (record.route) return record.route;
  const [from, to] =
    record.direction === 'upload' ? [record.localPath, record.remotePath] : [record.remotePath, record.localPath];
  return `${shortParent(from)} → ${shortParent(to)}`;
}

const HOURS_MINUTES = new Intl.DateTimeFormat('fr-FR', { hour: '2-digit', minute: '2-digit', hour12: false });

/** Hours:minutes today, else day/month/two-digit year and the time. */
export function startedText(startedAt: number, now: number = Date.now()): string {
  const date = new Date(startedAt);
  const today = new Date(now);
  const sameDay =
    date.getFullYear() === today.getFullYear() &&
    date.getMonth() === today.getMonth() &&
    date.getDate() === today.getDate();
  return sameDay ? HOURS_MINUTES.format(date) : formatDateTime(date);
}

/** The check badge's tooltip: fixed texts for the two verdicts, else the detail given with the state. */
export function verifyHint(verify: VerifyState, detail: string | undefined, t: Translate): string {
  if (verify === 'ok') return t(`${KEYS}.verify.okHint`);
  if (verify === 'mismatch') return t(`${KEYS}.verify.mismatchHint`);
  return detail ?? '';
}

export const DIRECTION_ICONS: Readonly<Record<TransferRecord['direction'], string>> = {
  download: 'download',
  upload: 'upload',
  remote: 'arrow-left-right',
};
