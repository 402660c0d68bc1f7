// What a transfer stopped by leaving the server says, by the reason the session gives.
import type { LeaveReason } from '../../sessions/remote-session';

export const LEAVE_TEXT_KEYS: Readonly<Record<LeaveReason, string>> = {
  lost: 'explorer.transfers.leave.lost',
  idle: 'explorer.transfers.leave.idle',
  disconnect: 'explorer.transfers.leave.disconnect',
};
