// Which session a panel belongs to while two tabs are shown side by side: the left session's tone and title on
// "server" and "terminal", the right one's on "server2" and "terminal2".
import { toneOf } from '../../sessions/tab-order';
import type { PanelIdentity } from '../../workbench/dock/dock-service';

export interface ShownSession {
  id: string;
  title: string;
}

const LEFT_PANELS = ['server', 'terminal'] as const;
const RIGHT_PANELS = ['server2', 'terminal2'] as const;

export function sessionTint(sessionId: string): string {
  return `color-mix(in srgb, var(--session-${toneOf(sessionId)}) 40%, transparent)`;
}

/** No identities unless exactly two sessions are shown. */
export function splitIdentities(shown: readonly ShownSession[]): Map<string, PanelIdentity> {
  const identities = new Map<string, PanelIdentity>();
  if (shown.length !== 2) return identities;
  const [left, right] = shown;
  for (const panel of LEFT_PANELS)
    identities.set(panel, { tint: sessionTint(left.id), name: left.title, side: 'left' });
  for (const panel of RIGHT_PANELS) {
    identities.set(panel, { tint: sessionTint(right.id), name: right.title, side: 'right' });
  }
  return identities;
}
