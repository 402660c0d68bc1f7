// The SFTP connection's files: the full set, with privileged retries, server copies, transfers and the admin reads;
// and, until FTP has its own file here, the plain set FTP and FTPS share under the back end's "ftp_" commands (text
// read and written whole, which the preview needs; no image read).
import { call, type SaveNotice } from '../core/commands';
import type {
  GitAction,
  GitBranch,
  GitCommitDetail,
  GitDiffSide,
  GitFileDiff,
  GitLogPage,
  GitStatus,
} from '../core/git-records';
import type { Protocol } from './connect-request';
import type { RawEntry, StatResult } from './directory-listing';
import {
  NOTHING_MORE,
  type ConnectAttempt,
  type RemoteCapabilities,
  type RemoteFs,
  type ServerTransferJob,
  type SudoResult,
  type SudoTask,
  type TransferJob,
  type TrashEntry,
  type TrashRecord,
} from './remote-fs';

/** A refusal of what only SFTP connections do, as a coded error the dictionaries word (`errors.sftp_only_<what>`). */
export function sftpOnly(what: string): string {
  return `VELMAR_ERR:sftp_only_${what}`;
}

/** The SFTP setting's ceiling: the most transfers one tab may run at once. */
export const MAX_SFTP_SLOTS = 8;

type Prefix = 'sftp' | 'ftp';

/**
 * What both protocols' back ends answer under their own prefix (`<prefix>_list_dir`, …). Permissions, server
 * copies and the transfer registry have one set of commands, under "sftp_", whatever the connection.
 */
abstract class PrefixedFs implements RemoteFs {
  constructor(
    readonly prefix: Prefix,
    readonly can: RemoteCapabilities,
  ) {}

  abstract connect(attempt: ConnectAttempt): Promise<string>;
  abstract activeConnections(): Promise<unknown>;

  list(connectionId: string, path: string): Promise<RawEntry[] | null> {
    return call(`${this.prefix}_list_dir`, { connectionId, path });
  }

  stat(connectionId: string, path: string): Promise<StatResult> {
    return call(`${this.prefix}_stat`, { connectionId, path });
  }

  readText(connectionId: string, path: string, maxBytes: number): Promise<string> {
    return call(`${this.prefix}_read_text`, { connectionId, path, maxBytes });
  }

  readBase64(_connectionId: string, _path: string, _maxBytes: number): Promise<string> {
    return Promise.reject(sftpOnly('preview'));
  }

  gitStatus(_connectionId: string, _path: string, _detail: boolean): Promise<GitStatus | null> {
    return Promise.reject(sftpOnly('git'));
  }

  gitShowHead(_connectionId: string, _root: string, _path: string): Promise<string | null> {
    return Promise.reject(sftpOnly('git'));
  }

  gitLog(_connectionId: string, _root: string, _skip: number): Promise<GitLogPage> {
    return Promise.reject(sftpOnly('git'));
  }

  gitBranches(_connectionId: string, _root: string): Promise<GitBranch[]> {
    return Promise.reject(sftpOnly('git'));
  }

  gitCommit(_connectionId: string, _root: string, _hash: string): Promise<GitCommitDetail> {
    return Promise.reject(sftpOnly('git'));
  }

  gitDiff(_connectionId: string, _root: string, _path: string, _side: GitDiffSide): Promise<GitFileDiff> {
    return Promise.reject(sftpOnly('git'));
  }

  gitAct(_connectionId: string, _root: string, _action: GitAction): Promise<void> {
    return Promise.reject(sftpOnly('git'));
  }

  async writeText(connectionId: string, path: string, content: string): Promise<SaveNotice | null> {
    return (await call(`${this.prefix}_write_text`, { connectionId, path, content })) ?? null;
  }

  async mkdir(connectionId: string, path: string): Promise<void> {
    await call(`${this.prefix}_mkdir`, { connectionId, path });
  }

  async createFile(_connectionId: string, _path: string): Promise<void> {
    throw sftpOnly('create_file');
  }

  async rename(connectionId: string, from: string, to: string, overwrite?: boolean): Promise<void> {
    await call(`${this.prefix}_rename`, overwrite ? { connectionId, from, to, overwrite } : { connectionId, from, to });
  }

  async remove(connectionId: string, path: string, isDir: boolean): Promise<void> {
    if (isDir) await call(`${this.prefix}_remove_all`, { connectionId, path });
    else await call(`${this.prefix}_remove`, { connectionId, path, isDir: false });
  }

  async removeEmptyDir(connectionId: string, path: string): Promise<void> {
    await call(`${this.prefix}_remove`, { connectionId, path, isDir: true });
  }

  async copy(connectionId: string, from: string, to: string): Promise<void> {
    await call('sftp_copy', { connectionId, from, to });
  }

  async chmod(connectionId: string, path: string, mode: string, recursive: boolean): Promise<void> {
    await call('sftp_chmod', { connectionId, path, mode, recursive });
  }

  async disconnect(connectionId: string): Promise<void> {
    await call(`${this.prefix}_disconnect`, { connectionId });
  }

  async probe(_connectionId: string): Promise<void> {}

  systemStats(_connectionId: string): Promise<unknown> {
    return Promise.reject(sftpOnly('system_stats'));
  }

  homeDir(_connectionId: string): Promise<string> {
    return Promise.reject(sftpOnly('home_dir'));
  }

  diskUsage(_connectionId: string, _path: string): Promise<unknown> {
    return Promise.reject(sftpOnly('disk_usage'));
  }

  sudo(_connectionId: string, _task: SudoTask): Promise<void> {
    return Promise.reject(sftpOnly('sudo'));
  }

  async sudoBatch(_connectionId: string, _tasks: readonly SudoTask[]): Promise<SudoResult[] | null> {
    return null;
  }

  sha256(_connectionId: string, _path: string): Promise<string> {
    return Promise.reject(sftpOnly('checksum'));
  }

  trash(_connectionId: string, _path: string): Promise<TrashRecord> {
    return Promise.reject(sftpOnly('trash'));
  }

  async trashList(_connectionId: string, _dir: string): Promise<TrashEntry[]> {
    return [];
  }

  upload(job: TransferJob): Promise<number> {
    return call(`${this.prefix}_upload`, { ...job });
  }

  download(job: TransferJob): Promise<number> {
    return call(`${this.prefix}_download`, { ...job });
  }

  serverTransfer(job: ServerTransferJob): Promise<number> {
    return call('sftp_transfer_remote', { ...job });
  }

  async cancelTransfer(transferId: string): Promise<void> {
    await call('sftp_transfer_cancel', { transferId });
  }
}

class SftpFs extends PrefixedFs {
  constructor() {
    super('sftp', {
      sudo: true,
      serverCopy: true,
      trash: true,
      systemStats: true,
      diskUsage: true,
      createFile: true,
      writeText: true,
      images: true,
      checksum: true,
      scp: true,
      reattach: true,
      cancelConnect: true,
      transferSlots: MAX_SFTP_SLOTS,
      shell: true,
      cron: true,
      externalEdit: true,
    });
  }

  override connect({ request, attemptId, acceptedKey }: ConnectAttempt): Promise<string> {
    return call('sftp_connect', {
      host: request.host,
      port: request.port,
      user: request.user,
      password: request.password ?? null,
      keyPassphrase: request.keyPassphrase ?? null,
      keyPath: request.keyPath ?? null,
      acceptNewKey: acceptedKey,
      profileId: request.profileId ?? null,
      authMethod: request.authMethod ?? null,
      attemptId,
    });
  }

  override activeConnections(): Promise<unknown> {
    return call('sftp_active_connections');
  }

  override readBase64(connectionId: string, path: string, maxBytes: number): Promise<string> {
    return call('sftp_read_base64', { connectionId, path, maxBytes });
  }

  override async createFile(connectionId: string, path: string): Promise<void> {
    await call('sftp_create_file', { connectionId, path });
  }

  override async probe(connectionId: string): Promise<void> {
    await call('sftp_probe', { connectionId });
  }

  override systemStats(connectionId: string): Promise<unknown> {
    return call('sftp_system_stats', { connectionId });
  }

  override homeDir(connectionId: string): Promise<string> {
    return call('sftp_home_dir', { connectionId });
  }

  override diskUsage(connectionId: string, path: string): Promise<unknown> {
    return call('sftp_disk_usage', { connectionId, path });
  }

  override async sudo(connectionId: string, task: SudoTask): Promise<void> {
    await call('sftp_sudo', { connectionId, op: task.op, path: task.path, path2: task.path2 ?? null });
  }

  override sha256(connectionId: string, path: string): Promise<string> {
    return call('sftp_sha256', { connectionId, path });
  }

  override async trash(connectionId: string, path: string): Promise<TrashRecord> {
    return (await call('sftp_trash', { connectionId, path })) as TrashRecord;
  }

  override async trashList(connectionId: string, dir: string): Promise<TrashEntry[]> {
    return ((await call('sftp_trash_list', { connectionId, dir })) as TrashEntry[] | null) ?? [];
  }

  override sudoBatch(connectionId: string, tasks: readonly SudoTask[]): Promise<SudoResult[] | null> {
    return call('sftp_sudo_batch', { connectionId, tasks });
  }

  override gitStatus(connectionId: string, path: string, detail: boolean): Promise<GitStatus | null> {
    return call('sftp_git_status', { connectionId, path, detail });
  }

  override gitShowHead(connectionId: string, root: string, path: string): Promise<string | null> {
    return call('sftp_git_show_head', { connectionId, root, path });
  }

  override gitLog(connectionId: string, root: string, skip: number): Promise<GitLogPage> {
    return call('sftp_git_log', { connectionId, root, skip });
  }

  override gitBranches(connectionId: string, root: string): Promise<GitBranch[]> {
    return call('sftp_git_branches', { connectionId, root });
  }

  override gitCommit(connectionId: string, root: string, hash: string): Promise<GitCommitDetail> {
    return call('sftp_git_commit', { connectionId, root, hash });
  }

  override gitDiff(connectionId: string, root: string, path: string, side: GitDiffSide): Promise<GitFileDiff> {
    return call('sftp_git_diff', { connectionId, root, path, side });
  }

  override async gitAct(connectionId: string, root: string, action: GitAction): Promise<void> {
    await call('sftp_git_act', { connectionId, root, action });
  }
}

/** FTP and FTPS until their own implementation: the plain set under the back end's FTP commands. */
class FtpFs extends PrefixedFs {
  constructor() {
    super('ftp', { ...NOTHING_MORE, writeText: true });
  }

  connect({ request }: ConnectAttempt): Promise<string> {
    return call('ftp_connect', {
      host: request.host,
      port: request.port,
      user: request.user,
      password: request.password ?? null,
      secure: request.protocol === 'ftps',
      profileId: request.profileId ?? null,
    });
  }

  /** The folder the server put the login in (PWD right after it). */
  override homeDir(connectionId: string): Promise<string> {
    return call('ftp_home_dir', { connectionId });
  }

  /** An FTP tab is not taken up again after a reload (`can.reattach` is false): none is offered. */
  async activeConnections(): Promise<unknown> {
    return [];
  }
}

export const SFTP_FS: RemoteFs = new SftpFs();
const FTP_COMMANDS: RemoteFs = new FtpFs();

/** The files of a connection in that protocol. */
export function remoteFsFor(protocol: Protocol): RemoteFs {
  return protocol === 'sftp' ? SFTP_FS : FTP_COMMANDS;
}
