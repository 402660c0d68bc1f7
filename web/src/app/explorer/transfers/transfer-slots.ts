// How many transfers of one tab may run at once.

/** The setting within 1 and what the connection carries at once (SFTP: 8; FTP and FTPS: one command at a time). */
export function slotCount(connectionSlots: number, parallelTransfers: number): number {
  if (connectionSlots <= 1) return 1;
  const wanted = Number.isFinite(parallelTransfers) ? Math.round(parallelTransfers) : 1;
  return Math.min(connectionSlots, Math.max(1, wanted));
}
