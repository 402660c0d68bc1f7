// What to do with one pasted item whose name is already taken at the destination: files go through the overwrite
// question (with its "all" answers remembered for the rest of the paste), folders are never replaced, only kept
// beside under a free name.
import { inject } from '@angular/core';
import { childPath } from '../../core/child-path';
import { DialogService } from '../../core/dialogs/dialog-service';
import { I18nService } from '../../core/i18n/i18n.service';
import { UNKNOWN_FILE, type StatResult } from '../../sessions/directory-listing';
import type { RemoteFs } from '../../sessions/remote-fs';
import { RemoteSession } from '../../sessions/remote-session';
import { LocalFiles } from '../local/local-files';
import { DIFF_READ_LIMIT, previewDiff } from '../../core/diff/line-diff';
import { OverwriteService, type DiffLine } from '../overwrite/overwrite-service';
import { pasteSides } from '../overwrite/overwrite-sides';
import type { ClipEntry } from './clip';
import { freeName } from './free-name';

export type ConflictDecision =
  | { readonly kind: 'skip' }
  /** `as`: a new name in the destination folder; `replace`: the target exists and is to be overwritten. */
  | { readonly kind: 'go'; readonly as?: string; readonly replace: boolean };

/** An "all" answer, kept for the rest of one paste. */
export interface ConflictMemory {
  decision: 'overwrite-all' | 'skip-all' | null;
}

export interface ConflictQuestion {
  readonly source: string;
  readonly target: string;
  readonly entry: ClipEntry;
  /** The paste holds more than one item: the question offers its "all" answers. */
  readonly several: boolean;
  readonly memory: ConflictMemory;
  /** The destination folder, where a free name is looked for. */
  readonly dir: string;
  /** The connection the source is read on; the tab's own when absent. */
  readonly sourceConnection?: string;
  /** Both sides are on the local disk. */
  readonly local: boolean;
}

/** Where a path is looked at: the local disk, the tab's server, or another connection. */
interface Side {
  stat(path: string): Promise<StatResult | undefined>;
  readText(path: string, maxBytes: number): Promise<string | undefined>;
}

const SKIP: ConflictDecision = { kind: 'skip' };
const GO: ConflictDecision = { kind: 'go', replace: false };
const REPLACE: ConflictDecision = { kind: 'go', replace: true };

/**
 * Another tab's connection, read directly through this tab's files: a copy between servers needs both ends to take
 * server copies. Failures are "unknown", as on the tab's own side.
 */
function connectionSide(fs: RemoteFs, connectionId: string): Side {
  return {
    stat: (path) => fs.stat(connectionId, path).catch(() => undefined),
    readText: (path, maxBytes) => fs.readText(connectionId, path, maxBytes).catch(() => undefined),
  };
}

/** Made in the clipboard's injection context: one per tab. */
export class ConflictSettler {
  readonly #remote = inject(RemoteSession);
  readonly #local = inject(LocalFiles);
  readonly #dialogs = inject(DialogService);
  readonly #overwrite = inject(OverwriteService);
  readonly #i18n = inject(I18nService);

  async settle(question: ConflictQuestion): Promise<ConflictDecision> {
    const destination: Side = question.local ? this.#local : this.#remote;
    // A target that could not be looked at may be there: asked about, never replaced unasked.
    const there = (await destination.stat(question.target)) ?? UNKNOWN_FILE;
    if (!there.exists) return GO;

    // Replacing a folder would mean merging or losing one of the two trees: never, whatever was answered before.
    if (there.isDir || question.entry.isDir) {
      const free = await this.#freeIn(destination, question.dir, question.entry.name);
      const keep = await this.#dialogs.confirm({
        title: this.#t('keepBoth.title', { name: question.entry.name }),
        message: this.#t('keepBoth.message', { name: free }),
        confirmLabel: this.#t('keepBoth.confirm'),
      });
      return keep ? { kind: 'go', as: free, replace: false } : SKIP;
    }

    if (question.memory.decision === 'overwrite-all') return REPLACE;
    if (question.memory.decision === 'skip-all') return SKIP;

    const origin = question.local ? this.#local : this.#sourceSide(question.sourceConnection);
    const incoming = (await origin.stat(question.source)) ?? UNKNOWN_FILE;
    const targetTime = there.mtime ?? 0;
    const sourceTime = incoming.mtime ?? 0;
    const answer = await this.#overwrite.request({
      name: question.entry.name,
      sides: pasteSides(this.#i18n),
      batch: question.several,
      canKeepBoth: true,
      remoteNewer: targetTime > 0 && sourceTime > 0 && targetTime > sourceTime,
      remote: there,
      local: incoming,
      loadDiff: () => this.#diff(destination, question.target, origin, question.source),
    });
    switch (answer) {
      case 'overwrite':
        return REPLACE;
      case 'keep-both':
        return { kind: 'go', as: await this.#freeIn(destination, question.dir, question.entry.name), replace: false };
      case 'overwrite-all':
        question.memory.decision = 'overwrite-all';
        return REPLACE;
      case 'skip-all':
        question.memory.decision = 'skip-all';
        return SKIP;
      default:
        return SKIP;
    }
  }

  #sourceSide(connectionId: string | undefined): Side {
    return connectionId === undefined || connectionId === this.#remote.connectionId()
      ? this.#remote
      : connectionSide(this.#remote.fs(), connectionId);
  }

  #freeIn(side: Side, dir: string, name: string): Promise<string> {
    return freeName(name, async (candidate) => (await side.stat(childPath(dir, candidate)))?.exists === true);
  }

  /** From the text being replaced to the incoming one; none when either is unreadable or binary. */
  async #diff(targetSide: Side, target: string, sourceSide: Side, source: string): Promise<DiffLine[] | null> {
    const [old, incoming] = await Promise.all([
      targetSide.readText(target, DIFF_READ_LIMIT),
      sourceSide.readText(source, DIFF_READ_LIMIT),
    ]);
    return previewDiff(old ?? null, incoming ?? null);
  }

  #t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`explorer.clipboard.${key}`, params);
  }
}
