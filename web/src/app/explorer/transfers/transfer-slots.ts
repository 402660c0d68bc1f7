// How many transfers of one tab may run at once.
import type { Protocol } from '../../sessions/connect-request';

export const MAX_SFTP_SLOTS = 8;

/** SFTP: the setting within 1…8; FTP and FTPS connections carry one command at a time. */
export function slotCount(protocol: Protocol, parallelTransfers: number): number {
  if (protocol !== 'sftp') return 1;
  const wanted = Number.isFinite(parallelTransfers) ? Math.round(parallelTransfers) : 1;
  return Math.min(MAX_SFTP_SLOTS, Math.max(1, wanted));
}
