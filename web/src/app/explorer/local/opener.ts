// Handing a local path or a link to the desktop: the file manager showing an item, the default program for a link.
import { call } from '../../core/commands';

/** Shows each path in its folder in the file manager. Rejects with the error text. */
export async function revealPath(paths: string | readonly string[]): Promise<void> {
  for (const path of typeof paths === 'string' ? [paths] : paths) {
    await call('plugin:opener|reveal_item_in_dir', { path });
  }
}

/**
 * Opens a link with the desktop's program for it, or with `app` when given. Callers decide which links may be
 * opened (rendered Markdown lets only http, https and mailto through). Rejects with the error text.
 */
export async function openLink(url: string, app?: string): Promise<void> {
  await call('plugin:opener|open_url', app === undefined ? { url } : { url, with: app });
}
