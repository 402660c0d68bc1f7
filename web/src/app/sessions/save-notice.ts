// What a save's answer tells the user of how the file was written, shown beside the save's own success: whoever
// saved (the preview, a module, an external editor's write-back), the same words.
import type { SaveNotice } from '../core/commands';
import type { I18nService } from '../core/i18n/i18n.service';
import type { ToastCenter } from '../core/toasts/toast-center';

const NOTICE_KEYS: Readonly<Record<SaveNotice['notice'], string>> = {
  in_place: 'saveNotice.inPlace',
  mode_not_kept: 'saveNotice.modeNotKept',
};

/** Shows the notice of a save of `path`, kept until dismissed; nothing for a save that went as planned. */
export function showSaveNotice(
  toasts: ToastCenter,
  i18n: I18nService,
  notice: SaveNotice | null | undefined,
  path: string,
): void {
  const key = notice ? NOTICE_KEYS[notice.notice] : undefined;
  if (!notice || !key) return;
  const name = path.slice(path.lastIndexOf('/') + 1);
  toasts.info(i18n.t(key, { name }), { detail: notice.detail, sticky: true, key: `save-notice:${path}` });
}
