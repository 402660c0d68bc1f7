// Who this window is. The role follows from the label alone: "main" is the first window, "w2", "w3", … the others.
import { call } from './commands';

export const MAIN_WINDOW_LABEL = 'main';

export type WindowRole = 'main' | 'extra';

/** The label the host gave this window; "main" when the host did not say. */
export function currentWindowLabel(): string {
  const label = globalThis.window?.__VELMAR__?.label;
  return typeof label === 'string' && label !== '' ? label : MAIN_WINDOW_LABEL;
}

export function isMainWindow(): boolean {
  return currentWindowLabel() === MAIN_WINDOW_LABEL;
}

export function windowRole(): WindowRole {
  return isMainWindow() ? 'main' : 'extra';
}

/** A storage key kept apart per window: the key itself in "main", key + "::" + label elsewhere. */
export function windowScopedKey(key: string): string {
  const label = currentWindowLabel();
  return label === MAIN_WINDOW_LABEL ? key : `${key}::${label}`;
}

/** The program's version as the host injected it, before any call; undefined when absent. */
export function injectedAppVersion(): string | undefined {
  const version = globalThis.window?.__VELMAR__?.version;
  return typeof version === 'string' && version !== '' ? version : undefined;
}

/** The program's version, asked of the shell. Rejects with the error text. */
export function appVersion(): Promise<string> {
  return call('plugin:app|version');
}

/** Opens another window, on the profile's connect form when one is given. */
export async function openWindow(profileId?: string): Promise<void> {
  await call('window_open', profileId === undefined ? {} : { profileId });
}
