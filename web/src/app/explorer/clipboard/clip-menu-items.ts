// The "Copier" and "Couper" entries the panes' menus share: one entry reads its verb alone, several add the count.
import type { I18nService } from '../../core/i18n/i18n.service';
import type { MenuItem } from '../../core/context-menu/menu-item';
import { keyText } from '../../core/shortcuts/shortcut-registry';
import type { ClipEntry } from './clip';
import type { ClipboardBridge } from '../actions/clipboard-bridge';

export interface PutOptions {
  /** The entries are the local pane's. */
  readonly local: boolean;
  /** "Couper" is offered (never on a read-only server). */
  readonly cut: boolean;
  /** The folder the entries are in, as it was when the menu opened. */
  readonly fromDir?: string;
}

export function putItems(
  i18n: I18nService,
  clipboard: ClipboardBridge,
  entries: readonly ClipEntry[],
  options: PutOptions,
): MenuItem[] {
  const count = entries.length;
  const label = (verb: 'copy' | 'cut') =>
    i18n.t(`explorer.clipboard.menu.${count > 1 ? `${verb}Count` : verb}`, { count });
  const items: MenuItem[] = [
    {
      label: label('copy'),
      icon: 'clipboard-copy',
      hint: keyText('mod+c'),
      action: () =>
        options.local ? clipboard.copyLocal(entries, options.fromDir) : clipboard.copy(entries, options.fromDir),
    },
  ];
  if (options.cut) {
    items.push({
      label: label('cut'),
      icon: 'scissors',
      hint: keyText('mod+x'),
      action: () =>
        options.local ? clipboard.cutLocal(entries, options.fromDir) : clipboard.cut(entries, options.fromDir),
    });
  }
  return items;
}
