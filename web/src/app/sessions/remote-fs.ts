// One interface for a connected server's files, whatever the protocol: connecting, listing, stat, reading, writing,
// creating, renaming, removing, permissions, privileged retries, copies, transfers and leaving, with what the
// connection can do. The explorer asks `can`, never the protocol; only the `*-fs.ts` files know which protocol's
// commands serve what.
import type {
  GitAction,
  GitBranch,
  GitCommitDetail,
  GitDiffSide,
  GitFileDiff,
  GitLogPage,
  GitStatus,
} from '../core/git-records';
import type { SaveNotice } from '../core/commands';
import type { ConnectRequest } from './connect-request';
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

/** One upload or download between this computer and the connection's server. */
export interface TransferJob {
  readonly connectionId: string;
  readonly remotePath: string;
  readonly localPath: string;
  /** Chosen by the page: progress events and cancels name the transfer by it. */
  readonly transferId: string;
  /** Continue the partial file left by an earlier run. */
  readonly resume: boolean;
}

/** One file streamed from a connection to another, on two different servers. */
export interface ServerTransferJob {
  readonly fromConnection: string;
  readonly fromPath: string;
  readonly toConnection: string;
  readonly toPath: string;
  readonly transferId: string;
}

/** How a connection is opened: the request, the id that lets the user cancel it, a host key the user trusted. */
export interface ConnectAttempt {
  readonly request: ConnectRequest;
  readonly attemptId: string;
  readonly acceptedKey: string | null;
}

/** An entry moved into its folder's trash: its new path and the one it had. */
export interface TrashRecord {
  readonly path: string;
  readonly origin: string;
}

/** One entry of a folder's trash: its path inside it, its former name, when it was trashed (Unix seconds, 0 unknown). */
export interface TrashEntry {
  readonly path: string;
  readonly name: string;
  readonly at: number;
  readonly isDir: boolean;
  readonly size: number;
}

/** What a connection offers beyond listing and plain file operations. */
export interface RemoteCapabilities {
  /** A refused write can be retried as root after a password prompt. */
  readonly sudo: boolean;
  /**
   * Entries can be copied on or between servers (clipboard, drags, "send to"), and checked by checksum. Both ends
   * of a copy between servers need it.
   */
  readonly serverCopy: boolean;
  readonly trash: boolean;
  readonly systemStats: boolean;
  readonly diskUsage: boolean;
  readonly createFile: boolean;
  /** A text file can be written whole (the preview's saves, module edits). */
  readonly writeText: boolean;
  /** A file's bytes can be read as base64: the preview shows images. */
  readonly images: boolean;
  /** A transferred file can be checked against the local one by digest. */
  readonly checksum: boolean;
  /** The server takes scp copies: the copy menu offers a ready-to-paste scp line. */
  readonly scp: boolean;
  /** The connection outlives a reload of the page, and a tab takes it up again. */
  readonly reattach: boolean;
  /** A connect in progress can be called off (its attempt has an id the back end knows). */
  readonly cancelConnect: boolean;
  /** How many transfers the connection carries at once, at most. */
  readonly transferSlots: number;
  /** An interactive shell can be opened over the connection (the terminal pane). */
  readonly shell: boolean;
  /** The account's crontab can be read and written and its scripts run (Tornel). */
  readonly cron: boolean;
  /** A file can be edited in a program of this computer, kept in step with the server. */
  readonly externalEdit: boolean;
}

export interface RemoteFs {
  readonly can: RemoteCapabilities;
  /** Opens a connection; the promise holds its id. */
  connect(attempt: ConnectAttempt): Promise<string>;
  /** The ids of the connections the back end still holds, for taking one up again after a reload. */
  activeConnections(): Promise<unknown>;
  list(connectionId: string, path: string): Promise<RawEntry[] | null>;
  stat(connectionId: string, path: string): Promise<StatResult>;
  readText(connectionId: string, path: string, maxBytes: number): Promise<string>;
  /** The file's first bytes as base64 (images of the preview; `can.images`). */
  readBase64(connectionId: string, path: string, maxBytes: number): Promise<string>;
  /** Null, or what the user should be told of how the file was written. */
  writeText(connectionId: string, path: string, content: string): Promise<SaveNotice | null>;
  mkdir(connectionId: string, path: string): Promise<void>;
  createFile(connectionId: string, path: string): Promise<void>;
  rename(connectionId: string, from: string, to: string, overwrite?: boolean): Promise<void>;
  remove(connectionId: string, path: string, isDir: boolean): Promise<void>;
  /** Removes a folder only when it is empty: nothing inside goes with it. */
  removeEmptyDir(connectionId: string, path: string): Promise<void>;
  /** A copy on the server itself, from one path to another (a folder with its content). */
  copy(connectionId: string, from: string, to: string): Promise<void>;
  chmod(connectionId: string, path: string, mode: string, recursive: boolean): Promise<void>;
  disconnect(connectionId: string): Promise<void>;
  /** Asks whether the connection still stands, after a failure; the answer comes as a lost-connection event. */
  probe(connectionId: string): Promise<void>;
  systemStats(connectionId: string): Promise<unknown>;
  /** The account's home folder; a connection without a shell has none to tell. */
  homeDir(connectionId: string): Promise<string>;
  diskUsage(connectionId: string, path: string): Promise<unknown>;
  sudo(connectionId: string, task: SudoTask): Promise<void>;
  sudoBatch(connectionId: string, tasks: readonly SudoTask[]): Promise<SudoResult[] | null>;
  /** The file's digest on the server, in hexadecimal. */
  sha256(connectionId: string, path: string): Promise<string>;
  /** Moves the entry into the trash of its folder; answers where it went. */
  trash(connectionId: string, path: string): Promise<TrashRecord>;
  /** What lies in the trash of a folder; a connection without trash has none to show. */
  trashList(connectionId: string, dir: string): Promise<TrashEntry[]>;
  /** The promises hold the bytes transferred; progress comes as "transfer:progress" events under the job's id. */
  upload(job: TransferJob): Promise<number>;
  download(job: TransferJob): Promise<number>;
  /** From another server's connection into this one (`can.serverCopy` on both ends); the bytes copied. */
  serverTransfer(job: ServerTransferJob): Promise<number>;
  /** Asks a running transfer to stop; it then fails with the cancel marker. Unknown ids are ignored. */
  cancelTransfer(transferId: string): Promise<void>;
  /** Git runs on the server over a shell (`can.shell`): the status of the work tree holding `path`, or null. */
  gitStatus(connectionId: string, path: string, detail: boolean): Promise<GitStatus | null>;
  /** The committed text of `path` (relative to `root`); null when it cannot be told whole. */
  gitShowHead(connectionId: string, root: string, path: string): Promise<string | null>;
  gitLog(connectionId: string, root: string, skip: number): Promise<GitLogPage>;
  gitBranches(connectionId: string, root: string): Promise<GitBranch[]>;
  gitCommit(connectionId: string, root: string, hash: string): Promise<GitCommitDetail>;
  gitDiff(connectionId: string, root: string, path: string, side: GitDiffSide): Promise<GitFileDiff>;
  gitAct(connectionId: string, root: string, action: GitAction): Promise<void>;
}

/** What a connection offers when it offers nothing beyond the plain set. */
export const NOTHING_MORE: RemoteCapabilities = {
  sudo: false,
  serverCopy: false,
  trash: false,
  systemStats: false,
  diskUsage: false,
  createFile: false,
  writeText: false,
  images: false,
  checksum: false,
  scp: false,
  reattach: false,
  cancelConnect: false,
  transferSlots: 1,
  shell: false,
  cron: false,
  externalEdit: false,
};
