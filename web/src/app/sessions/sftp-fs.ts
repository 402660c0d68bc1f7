// The SFTP connection's files: the full set, with privileged retries, server copies and the admin reads.
import { call } from '../core/commands';
import type { Protocol } from './connect-request';
import { CommandFs, type RemoteFs, type SudoResult, type SudoTask, type TrashRecord } from './remote-fs';

/** The SFTP setting's ceiling: the most transfers one tab may run at once. */
export const MAX_SFTP_SLOTS = 8;

class SftpFs extends CommandFs {
  constructor() {
    super('sftp', {
      sudo: true,
      serverCopy: true,
      trash: true,
      systemStats: true,
      diskUsage: true,
      createFile: true,
      writeText: true,
      preview: true,
      checksum: true,
      scp: true,
      transferSlots: MAX_SFTP_SLOTS,
    });
  }

  override async writeText(connectionId: string, path: string, content: string): Promise<void> {
    await call('sftp_write_text', { connectionId, path, content });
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

  override sudoBatch(connectionId: string, tasks: readonly SudoTask[]): Promise<SudoResult[] | null> {
    return call('sftp_sudo_batch', { connectionId, tasks });
  }
}

export const SFTP_FS: RemoteFs = new SftpFs();
/** FTP and FTPS until their own implementation: the plain set under the back end's FTP commands. */
const FTP_COMMANDS: RemoteFs = new CommandFs('ftp');

/** The files of a connection in that protocol. */
export function remoteFsFor(protocol: Protocol): RemoteFs {
  return protocol === 'sftp' ? SFTP_FS : FTP_COMMANDS;
}
