// Everything registered, group by group: each entry's first chord as key caps, then its label.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { I18nService } from '../i18n/i18n.service';
import { keySymbols } from '../root-shortcuts';
import { ShortcutRegistry } from './shortcut-registry';

@Component({
  selector: 'app-shortcuts-list',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @for (group of registry.grouped(); track group.group) {
      <section class="group">
        <h3 class="heading">{{ i18n.t(group.group) }}</h3>
        @for (entry of group.items; track $index) {
          <div class="entry">
            <span class="caps">
              @for (cap of caps(entry.keys); track $index) {
                <kbd>{{ cap }}</kbd>
              }
            </span>
            <span class="label">{{ entry.label() }}</span>
          </div>
        }
      </section>
    } @empty {
      <p class="none">{{ i18n.t('shortcuts.none') }}</p>
    }
  `,
  styles: `
    :host {
      display: block;
      columns: 2 260px;
      column-gap: var(--space-lg);
    }
    .group {
      break-inside: avoid;
      margin-bottom: var(--space-md);
    }
    .heading {
      margin: 0 0 var(--space-2xs);
      color: var(--text-muted);
      font-size: 11px;
      font-weight: 600;
      text-transform: uppercase;
      letter-spacing: 0.04em;
    }
    .entry {
      display: flex;
      align-items: center;
      gap: var(--space-sm);
      padding: 3px 0;
      font-size: 12px;
    }
    .caps {
      display: inline-flex;
      flex: none;
      gap: 2px;
      min-width: 92px;
    }
    kbd {
      padding: 1px 5px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: var(--surface);
      font-family: var(--font-mono);
      font-size: 11px;
    }
    .none {
      margin: 0;
      color: var(--text-faint);
    }
  `,
})
export class ShortcutsList {
  protected readonly registry = inject(ShortcutRegistry);
  protected readonly i18n = inject(I18nService);

  protected caps(keys: string): string[] {
    return keySymbols(keys);
  }
}
