// What each drawn row of the server pane shows beyond its entry: whether it is picked and joined to picked
// neighbours, its permission texts and, for files, where its download stands.
import { permissionLetters, permissionText } from '../../core/permission-text';
import type { ListingEntry } from '../../sessions/directory-listing';
import type { TransferRecord } from '../actions/transfer-queue';

export type DownloadState = 'busy' | 'done' | 'idle';

export interface ServerRow {
  readonly entry: ListingEntry;
  readonly selected: boolean;
  /** The row above is selected too: a run of selected rows is drawn as one block. */
  readonly joinUp: boolean;
  readonly joinDown: boolean;
  /** Held cut in the clipboard. */
  readonly cut: boolean;
  /** Empty when the server gave no mode. */
  readonly mode: string;
  readonly modeTitle: string;
  /** Null for folders, which are not downloaded from a row. */
  readonly download: DownloadState | null;
}

export interface RowContext {
  readonly selection: ReadonlySet<string>;
  readonly cut: ReadonlySet<string>;
  readonly pathOf: (name: string) => string;
  /** Remote paths with a download queued or running. */
  readonly busy: ReadonlySet<string>;
  /** Remote paths downloaded a moment ago. */
  readonly done: ReadonlySet<string>;
}

/** "-rwxr-xr-x · root:wheel"; empty when the server gave no mode. */
export function permissionTitle(entry: ListingEntry): string {
  if (entry.mode === undefined) return '';
  let title = (entry.isDir ? 'd' : '-') + permissionLetters(entry.mode);
  if (entry.owner) {
    title += ` · ${entry.owner}`;
    if (entry.group) title += `:${entry.group}`;
  }
  return title;
}

/** Remote paths a download is queued or running for. */
export function busyDownloads(transfers: readonly TransferRecord[]): Set<string> {
  const busy = new Set<string>();
  for (const transfer of transfers) {
    if (transfer.direction === 'download' && (transfer.status === 'queued' || transfer.status === 'active'))
      busy.add(transfer.remotePath);
  }
  return busy;
}

export function downloadStateOf(path: string, busy: ReadonlySet<string>, done: ReadonlySet<string>): DownloadState {
  if (done.has(path)) return 'done';
  if (busy.has(path)) return 'busy';
  return 'idle';
}

/** The rows from `start` to `end` (excluded) of the filtered entries; only these are drawn. */
export function rowsOf(entries: readonly ListingEntry[], start: number, end: number, context: RowContext): ServerRow[] {
  const picked = (index: number) => index >= 0 && index < entries.length && context.selection.has(entries[index].name);
  const rows: ServerRow[] = [];
  for (let index = Math.max(0, start); index < Math.min(end, entries.length); index++) {
    const entry = entries[index];
    const selected = picked(index);
    rows.push({
      entry,
      selected,
      joinUp: selected && picked(index - 1),
      joinDown: selected && picked(index + 1),
      cut: context.cut.has(entry.name),
      mode: permissionText(entry.mode),
      modeTitle: permissionTitle(entry),
      download: entry.isDir ? null : downloadStateOf(context.pathOf(entry.name), context.busy, context.done),
    });
  }
  return rows;
}
