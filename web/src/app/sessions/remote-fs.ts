// One interface for a connected server's files, whatever the protocol: listing, stat, reading, writing, creating,
// renaming, removing, permissions, privileged retries and leaving, with what the connection can do. The explorer
// asks `can`, never the protocol; only the `*-fs.ts` files know which protocol routes where.
import { invoke } from '../core/bridge';
import type { RawEntry, StatResult } from './directory-listing';

export type SudoOp = 'mkdir' | 'touch' | 'rm_dir' | 'rm_file' | 'rename' | 'chmod' | 'chmod_r';

export interface SudoTask {
  op: SudoOp;
  path: string;
  path2: string | null;
}

export interface SudoResult {
  path: string;
  ok: boolean;
  error?: string | null;
}

export type TransferDirection = 'upload' | 'download' | 'remote';

/** An entry moved into its folder's trash: its new path and the one it had. */
export interface TrashRecord {
  readonly path: string;
  readonly origin: string;
}

/** What a connection offers beyond listing and plain file operations. */
export interface RemoteCapabilities {
  /** A refused write can be retried as root after a password prompt. */
  readonly sudo: boolean;
  /** Entries can be copied on or between servers (clipboard, drags, "send to"), and checked by checksum. */
  readonly serverCopy: boolean;
  readonly trash: boolean;
  readonly systemStats: boolean;
  readonly diskUsage: boolean;
  readonly createFile: boolean;
  /** A text file can be written whole (module edits). */
  readonly writeText: boolean;
  readonly preview: boolean;
  /** A transferred file can be checked against the local one by digest. */
  readonly checksum: boolean;
  /** The server takes scp copies: the copy menu offers a ready-to-paste scp line. */
  readonly scp: boolean;
  /** How many transfers the connection carries at once, at most. */
  readonly transferSlots: number;
}

export interface RemoteFs {
  readonly can: RemoteCapabilities;
  list(connectionId: string, path: string): Promise<RawEntry[] | null>;
  stat(connectionId: string, path: string): Promise<StatResult>;
  readText(connectionId: string, path: string, maxBytes: number): Promise<string>;
  writeText(connectionId: string, path: string, content: string): Promise<void>;
  mkdir(connectionId: string, path: string): Promise<void>;
  createFile(connectionId: string, path: string): Promise<void>;
  rename(connectionId: string, from: string, to: string, overwrite?: boolean): Promise<void>;
  remove(connectionId: string, path: string, isDir: boolean): Promise<void>;
  chmod(connectionId: string, path: string, mode: string, recursive: boolean): Promise<void>;
  disconnect(connectionId: string): Promise<void>;
  /** Asks whether the connection still stands, after a failure; the answer comes as a lost-connection event. */
  probe(connectionId: string): Promise<void>;
  systemStats(connectionId: string): Promise<unknown>;
  diskUsage(connectionId: string, path: string): Promise<unknown>;
  sudo(connectionId: string, task: SudoTask): Promise<void>;
  sudoBatch(connectionId: string, tasks: readonly SudoTask[]): Promise<SudoResult[] | null>;
  /** The file's digest on the server, in hexadecimal. */
  sha256(connectionId: string, path: string): Promise<string>;
  /** Moves the entry into the trash of its folder; answers where it went. */
  trash(connectionId: string, path: string): Promise<TrashRecord>;
  /** The back-end command that runs one transfer in that direction. */
  transferCommand(direction: TransferDirection): string;
}

const NOTHING_MORE: RemoteCapabilities = {
  sudo: false,
  serverCopy: false,
  trash: false,
  systemStats: false,
  diskUsage: false,
  createFile: false,
  writeText: false,
  preview: false,
  checksum: false,
  scp: false,
  transferSlots: 1,
};

/** What every protocol's back end answers under its own prefix (`<prefix>_list_dir`, …). */
export class CommandFs implements RemoteFs {
  constructor(
    readonly prefix: string,
    readonly can: RemoteCapabilities = NOTHING_MORE,
  ) {}

  protected command(op: string): string {
    return `${this.prefix}_${op}`;
  }

  list(connectionId: string, path: string): Promise<RawEntry[] | null> {
    return invoke<RawEntry[] | null>(this.command('list_dir'), { connectionId, path });
  }

  stat(connectionId: string, path: string): Promise<StatResult> {
    return invoke<StatResult>(this.command('stat'), { connectionId, path });
  }

  readText(connectionId: string, path: string, maxBytes: number): Promise<string> {
    return invoke<string>(this.command('read_text'), { connectionId, path, maxBytes });
  }

  async writeText(_connectionId: string, _path: string, _content: string): Promise<void> {
    throw 'Écriture de fichier disponible en SFTP uniquement.';
  }

  async mkdir(connectionId: string, path: string): Promise<void> {
    await invoke(this.command('mkdir'), { connectionId, path });
  }

  async createFile(_connectionId: string, _path: string): Promise<void> {
    throw 'Création de fichier disponible en SFTP uniquement.';
  }

  async rename(connectionId: string, from: string, to: string, overwrite?: boolean): Promise<void> {
    await invoke(
      this.command('rename'),
      overwrite ? { connectionId, from, to, overwrite } : { connectionId, from, to },
    );
  }

  async remove(connectionId: string, path: string, isDir: boolean): Promise<void> {
    if (isDir) await invoke(this.command('remove_all'), { connectionId, path });
    else await invoke(this.command('remove'), { connectionId, path, isDir: false });
  }

  async chmod(connectionId: string, path: string, mode: string, recursive: boolean): Promise<void> {
    await invoke('sftp_chmod', { connectionId, path, mode, recursive });
  }

  async disconnect(connectionId: string): Promise<void> {
    await invoke(this.command('disconnect'), { connectionId });
  }

  async probe(_connectionId: string): Promise<void> {}

  systemStats(_connectionId: string): Promise<unknown> {
    return Promise.reject('Stats système disponibles en SFTP uniquement.');
  }

  diskUsage(_connectionId: string, _path: string): Promise<unknown> {
    return Promise.reject('Analyse disque disponible en SFTP uniquement.');
  }

  sudo(_connectionId: string, _task: SudoTask): Promise<void> {
    return Promise.reject('Élévation disponible en SFTP uniquement.');
  }

  async sudoBatch(_connectionId: string, _tasks: readonly SudoTask[]): Promise<SudoResult[] | null> {
    return null;
  }

  sha256(_connectionId: string, _path: string): Promise<string> {
    return Promise.reject('Empreinte disponible en SFTP uniquement.');
  }

  trash(_connectionId: string, _path: string): Promise<TrashRecord> {
    return Promise.reject('Corbeille disponible en SFTP uniquement.');
  }

  transferCommand(direction: TransferDirection): string {
    return this.command(direction);
  }
}
