// The back end's commands as the page calls them: for each name, its arguments and its result. Services call them
// through `call`; components never reach the bridge. A command missing here is not part of the page's contract.
import { invoke, type Channel } from './bridge';
import type {
  GitAction,
  GitBranch,
  GitCommitDetail,
  GitDiffSide,
  GitFileDiff,
  GitLogPage,
  GitStatus,
} from './git-records';

/** A newer release, as the shell's updater found it. */
export interface UpdateRecord {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string;
}

/** The updater's progress, on the channel of "plugin:updater|download_and_install". */
export type UpdateEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** A folder entry as the back end lists it. */
export interface RawEntry {
  name: string;
  is_dir: boolean;
  size: number;
  mode?: number;
  owner?: string;
  group?: string;
  mtime?: number;
}

export interface StatResult {
  exists: boolean;
  isDir: boolean;
  size?: number;
  mtime?: number;
}

/** The payload of "local:progress": how far a long local copy or removal has got; totals counted first. */
export interface LocalProgressEvent {
  id: string;
  entries: number;
  entriesTotal: number;
  bytes: number;
  bytesTotal: number;
}

/** One hit of a remote search: a name hit has no line and no text. */
export interface SearchHit {
  path: string;
  line: number | null;
  text: string | null;
  isDir: boolean;
}

/**
 * What a text save answers when the user should know how the file was written: "in_place" (its folder took no new
 * file, so it was overwritten where it stands) or "mode_not_kept" (the server would not give it back its mode); the
 * detail is the server's words. A save that went as planned answers null.
 */
export interface SaveNotice {
  notice: 'in_place' | 'mode_not_kept';
  detail: string;
}

/**
 * The payload of "edit:synced" (the bytes written, in decimal, and the save's notice when there is one) and
 * "edit:error" (the failure).
 */
export interface EditEvent {
  id: string;
  message: string;
  notice?: SaveNotice['notice'];
  detail?: string;
}

/** The payloads of "search:hit", "search:done" and "search:error". */
export interface SearchHitEvent {
  id: string;
  hits: SearchHit[];
}
export interface SearchDoneEvent {
  id: string;
  total: number;
  reason: 'complete' | 'cancelled' | 'timeout' | 'cap';
}
export interface SearchErrorEvent {
  id: string;
  message: string;
}

/** One installed module as `modules_list` gives it; `error` set when its manifest could not be read. */
export interface ModuleItem {
  slug: string;
  id: string;
  name: string;
  version: string;
  engine: string;
  main: string;
  description: string | null;
  author: string | null;
  permissions: string[];
  enabled: boolean;
  dir: string;
  error: string | null;
}

/** What the cron probe found on a server. */
export interface CronEnvironment {
  hasCommand: boolean;
  daemon: boolean | null;
  loginPath: string | null;
  hasFlock: boolean;
  clock: number | null;
  tzOffsetMinutes: number | null;
}

export interface ProbeAnswer {
  banner: string | null;
  millis: number;
}

type Connection = { connectionId: string };
type OnPath = Connection & { path: string };
type LocalPath = { path: string };
type SudoOpName = 'mkdir' | 'touch' | 'rm_dir' | 'rm_file' | 'rename' | 'chmod' | 'chmod_r';
type SudoTaskArgs = { op: SudoOpName; path: string; path2: string | null };
type TransferArgs = Connection & {
  remotePath: string;
  localPath: string;
  transferId: string;
  resume: boolean;
};
type FtpConnectArgs = {
  host: string;
  port: number;
  user: string;
  password: string | null;
  secure: boolean;
  profileId: string | null;
};
export type ReportArgument = {
  kind: string;
  title: string;
  description: string;
  details: string | null;
  zone: string;
  version: string;
  email: string;
};
type Command<A, R> = { readonly args: A; readonly result: R };

/** Every command the page sends, by name. */
export interface Commands {
  // Windows, the desktop and the system.
  window_open: Command<{ profileId?: string }, string>;
  window_boot_profile: Command<{ label: string }, string | null>;
  system_os_label: Command<void, string>;
  set_dock_icon: Command<{ accent: string }, void>;
  cursor_client_point: Command<void, [number, number]>;
  drag_feed: Command<{ cx: number; cy: number; phase: string; payload?: unknown; text?: string }, string | null>;
  clip_set: Command<{ clip: unknown }, void>;
  clip_get: Command<void, unknown>;
  clip_clear: Command<void, void>;
  // The shell's own operations.
  'plugin:app|version': Command<void, string>;
  'plugin:updater|check': Command<void, UpdateRecord | null>;
  'plugin:updater|download_and_install': Command<{ rid: number; onEvent: Channel<UpdateEvent> }, void>;
  'plugin:process|restart': Command<void, void>;
  // Problem reports: the form as the dialog sends it; the back end adds the system's label.
  report_send: Command<{ report: ReportArgument }, void>;
  report_support_address: Command<void, string>;
  // The about tab's link to the author's page, as the build names it; empty for none.
  about_author_url: Command<void, string>;
  // The updater's trail.
  update_log: Command<{ message: string }, void>;
  update_log_path: Command<void, string>;
  'plugin:window|set_close_guard': Command<{ held: boolean }, void>;
  'plugin:window|hide_tooltip': Command<void, void>;
  'plugin:window|close': Command<void, void>;
  'plugin:window|destroy': Command<void, void>;
  'plugin:dialog|open': Command<
    {
      options: {
        directory?: boolean;
        multiple?: boolean;
        defaultPath?: string;
        title?: string;
        filters?: readonly { name: string; extensions: readonly string[] }[];
      };
    },
    string | string[] | null
  >;
  'plugin:opener|open_url': Command<{ url: string; with?: string }, void>;
  'plugin:opener|reveal_item_in_dir': Command<LocalPath, void>;
  'plugin:notification|is_permission_granted': Command<void, boolean>;
  'plugin:notification|request_permission': Command<void, string>;
  'plugin:notification|notify': Command<{ title: string; body?: string }, void>;
  // This computer's files.
  local_home_dir: Command<void, string>;
  local_export_config: Command<{ fileName: string; contents: string }, string>;
  local_list_dir: Command<LocalPath, RawEntry[] | null>;
  local_stat: Command<LocalPath, StatResult>;
  local_read_text: Command<LocalPath & { maxBytes: number }, string>;
  /** The whole file, at most 20 MiB, as standard base64. */
  local_read_base64: Command<LocalPath, string>;
  local_mkdir: Command<LocalPath, void>;
  local_create_file: Command<LocalPath, void>;
  local_remove: Command<LocalPath & { isDir: boolean }, void>;
  /** With `progressId`: "local:progress" events under that id, and `sftp_transfer_cancel` stops it. */
  local_remove_all: Command<LocalPath & { progressId?: string }, void>;
  local_rename: Command<{ from: string; to: string; overwrite?: boolean }, void>;
  /** With `progressId`: as `local_remove_all`; a stopped copy takes away what it made ("VELMAR_CANCELLED"). */
  local_copy: Command<{ from: string; to: string; overwrite: boolean; progressId?: string }, void>;
  // Profiles.
  profiles_list: Command<void, unknown>;
  /** Where a profiles file that did not load was kept at start, or null. */
  profiles_set_aside: Command<void, { file: string } | null>;
  profile_save: Command<{ profile: unknown; secret?: string | null; migrateSecretFrom?: string | null }, unknown>;
  profile_delete: Command<{ id: string }, unknown>;
  // Connections.
  probe_server: Command<{ host: string; port: number }, ProbeAnswer>;
  connect_cancel: Command<{ attemptId: string }, void>;
  sftp_connect: Command<
    {
      host: string;
      port: number;
      user: string;
      password: string | null;
      keyPassphrase: string | null;
      keyPath: string | null;
      acceptNewKey: string | null;
      profileId: string | null;
      authMethod: string | null;
      attemptId: string;
    },
    string
  >;
  sftp_probe: Command<Connection, void>;
  sftp_disconnect: Command<Connection, void>;
  sftp_active_connections: Command<void, unknown>;
  set_idle_timeout: Command<{ minutes: number }, void>;
  // A server's files.
  sftp_list_dir: Command<OnPath, RawEntry[] | null>;
  sftp_stat: Command<OnPath, StatResult>;
  sftp_home_dir: Command<Connection, string>;
  sftp_read_text: Command<OnPath & { maxBytes: number }, string>;
  sftp_read_base64: Command<OnPath & { maxBytes: number }, string>;
  sftp_write_text: Command<OnPath & { content: string }, SaveNotice | null>;
  sftp_mkdir: Command<OnPath, void>;
  sftp_create_file: Command<OnPath, void>;
  sftp_remove: Command<OnPath & { isDir: boolean }, void>;
  sftp_remove_all: Command<OnPath, void>;
  sftp_rename: Command<Connection & { from: string; to: string; overwrite?: boolean }, void>;
  sftp_copy: Command<Connection & { from: string; to: string }, void>;
  sftp_chmod: Command<OnPath & { mode: string; recursive: boolean }, void>;
  sftp_sha256: Command<OnPath, string>;
  sftp_sudo: Command<Connection & SudoTaskArgs, void>;
  sftp_sudo_batch: Command<
    Connection & { tasks: readonly SudoTaskArgs[] },
    { path: string; ok: boolean; error?: string | null }[] | null
  >;
  sftp_trash: Command<OnPath, unknown>;
  sftp_trash_list: Command<Connection & { dir: string }, unknown>;
  sftp_trash_size: Command<Connection & { dir: string }, unknown>;
  sftp_disk_usage: Command<OnPath, unknown>;
  sftp_system_stats: Command<Connection, unknown>;
  // Git in a work tree on the server: a status that is null outside one; "VELMAR_NO_GIT" without git.
  sftp_git_status: Command<OnPath & { detail: boolean }, GitStatus | null>;
  /** Null when the file has no committed version. */
  sftp_git_show_head: Command<Connection & { root: string; path: string }, string | null>;
  sftp_git_log: Command<Connection & { root: string; skip: number }, GitLogPage>;
  sftp_git_branches: Command<Connection & { root: string }, GitBranch[]>;
  sftp_git_commit: Command<Connection & { root: string; hash: string }, GitCommitDetail>;
  sftp_git_diff: Command<Connection & { root: string; path: string; side: GitDiffSide }, GitFileDiff>;
  sftp_git_act: Command<Connection & { root: string; action: GitAction }, void>;
  // Terminals: output comes on the byte channel passed to shell_open.
  shell_login_shell: Command<Connection, string>;
  shell_open: Command<Connection & { cols: number; rows: number; output: Channel<Uint8Array> }, string>;
  shell_write: Command<{ terminalId: string; data: string }, void>;
  shell_resize: Command<{ terminalId: string; cols: number; rows: number }, void>;
  shell_ack: Command<{ terminalId: string; bytes: number }, void>;
  shell_close: Command<{ terminalId: string }, void>;
  // Script runs, live tails and cron: output and ends come as "script:data"/"script:done" and "tail:data"/"tail:closed".
  script_run: Command<
    Connection & {
      root: string;
      path: string;
      args?: string | null;
      rehearse?: boolean | null;
      cronPath?: string | null;
      cronVars?: readonly (readonly [string, string])[] | null;
    },
    string
  >;
  script_stop: Command<{ runId: string }, void>;
  script_resize: Command<{ runId: string; cols: number; rows: number }, void>;
  tail_open: Command<OnPath & { lines: number }, string>;
  tail_close: Command<{ tailId: string }, void>;
  cron_list: Command<Connection, string>;
  cron_write: Command<Connection & { content: string }, void>;
  cron_status: Command<Connection, CronEnvironment>;
  cron_scan: Command<Connection & { dir: string }, string>;
  cron_tail: Command<OnPath & { lines: number }, string>;
  // Remote search: the id, then its events.
  search_start: Command<
    Connection & { root: string; pattern: string; content: boolean; caseSensitive: boolean; plain: string | null },
    string
  >;
  search_stop: Command<{ searchId: string }, void>;
  // External edit sessions: a local copy kept in step with the server, its uploads as events.
  edit_open: Command<Connection & { remotePath: string; opener: string | null }, { id: string; localPath: string }>;
  edit_stop: Command<{ editId: string }, void>;
  // User modules: their folder, switches and files; the page runs them.
  modules_list: Command<void, ModuleItem[]>;
  module_set_enabled: Command<{ slug: string; enabled: boolean }, unknown>;
  modules_open_folder: Command<void, unknown>;
  module_delete: Command<{ slug: string }, unknown>;
  module_read_file: Command<{ slug: string; file: string }, string>;
  // Transfers.
  sftp_upload: Command<TransferArgs, number>;
  sftp_download: Command<TransferArgs, number>;
  sftp_transfer_remote: Command<
    { fromConnection: string; fromPath: string; toConnection: string; toPath: string; transferId: string },
    number
  >;
  /** Also stops FTP transfers: both protocols share the transfer registry. */
  sftp_transfer_cancel: Command<{ transferId: string }, void>;
  local_sha256: Command<LocalPath, string>;
  // FTP and FTPS connections: the plain set, in the same shapes as their SFTP counterparts.
  ftp_connect: Command<FtpConnectArgs, string>;
  ftp_disconnect: Command<Connection, void>;
  ftp_home_dir: Command<Connection, string>;
  ftp_list_dir: Command<OnPath, RawEntry[] | null>;
  ftp_stat: Command<OnPath, StatResult>;
  ftp_read_text: Command<OnPath & { maxBytes: number }, string>;
  ftp_write_text: Command<OnPath & { content: string }, SaveNotice | null>;
  ftp_mkdir: Command<OnPath, void>;
  ftp_remove: Command<OnPath & { isDir: boolean }, void>;
  ftp_remove_all: Command<OnPath, void>;
  ftp_rename: Command<Connection & { from: string; to: string; overwrite?: boolean }, void>;
  ftp_upload: Command<TransferArgs, number>;
  ftp_download: Command<TransferArgs, number>;
}

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]['args'];
export type ResultOf<K extends CommandName> = Commands[K]['result'];

/** Sends the command with its arguments; the promise holds its result, or rejects with the back end's error. */
export function call<K extends CommandName>(
  name: K,
  ...args: ArgsOf<K> extends void ? [] : [args: ArgsOf<K>]
): Promise<ResultOf<K>> {
  return invoke<ResultOf<K>>(name, args[0] as Record<string, unknown> | undefined);
}

/** Stops work the back end registered under `id`: a transfer, or local work started with a `progressId`. */
export function cancelWork(id: string): Promise<void> {
  return call('sftp_transfer_cancel', { transferId: id });
}
