// The events windows send each other. Every window receives its own emissions too, so each payload carries
// `origin` and receivers drop what they sent themselves.
import { emit, listen, type UnlistenFn } from './bridge';
import { currentWindowLabel } from './window';

export interface OriginPayload {
  /** The sending window's label. */
  origin: string;
}

export interface DirChangedPayload {
  /** The connection id up to its "#": equal values mean the same server. */
  server: string;
  /** The remote folder that changed. */
  dir: string;
  /** The sender's window label + ":" + its tab session id. */
  origin: string;
}

export interface CrossWindowEvents {
  'flotte:config-changed': OriginPayload;
  'flotte:profiles-changed': OriginPayload;
  'flotte:modules-changed': OriginPayload;
  'flotte:dir-changed': DirChangedPayload;
}

export type CrossWindowEvent = keyof CrossWindowEvents;
type WindowWideEvent = 'flotte:config-changed' | 'flotte:profiles-changed' | 'flotte:modules-changed';

function isOriginPayload(value: unknown): value is OriginPayload {
  return typeof value === 'object' && value !== null && typeof (value as OriginPayload).origin === 'string';
}

function isDirChangedPayload(value: unknown): value is DirChangedPayload {
  const payload = value as DirChangedPayload;
  return isOriginPayload(value) && typeof payload.server === 'string' && typeof payload.dir === 'string';
}

/** The `origin` of a tab session's emissions. */
export function tabOrigin(tabSessionId: string): string {
  return `${currentWindowLabel()}:${tabSessionId}`;
}

/** Announces a window-wide change to every other window. */
export function announce(event: WindowWideEvent): Promise<void> {
  return emit(event, { origin: currentWindowLabel() } satisfies OriginPayload);
}

/** Announces that a tab session's paste changed a remote folder. */
export function announceDirChanged(tabSessionId: string, server: string, dir: string): Promise<void> {
  return emit('flotte:dir-changed', { server, dir, origin: tabOrigin(tabSessionId) } satisfies DirChangedPayload);
}

/** Hears a window-wide change made by another window; this window's own announcements are dropped. */
export function onAnnounced(event: WindowWideEvent, handler: (payload: OriginPayload) => void): Promise<UnlistenFn> {
  return listen(event, ({ payload }) => {
    if (isOriginPayload(payload) && payload.origin !== currentWindowLabel()) handler(payload);
  });
}

/**
 * Hears folder changes made by any other tab session, in this window or another; the listening session's own are
 * dropped.
 */
export function onDirChanged(tabSessionId: string, handler: (payload: DirChangedPayload) => void): Promise<UnlistenFn> {
  return listen('flotte:dir-changed', ({ payload }) => {
    if (isDirChangedPayload(payload) && payload.origin !== tabOrigin(tabSessionId)) handler(payload);
  });
}
