// The tree panel: the focused tab's server as a folder tree that follows its listing.
import { ChangeDetectionStrategy, Component, computed, forwardRef, inject, untracked } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { I18nService } from '../../core/i18n/i18n.service';
import { TabSessions } from '../../sessions/tab-sessions';
import { RemoteTree } from './remote-tree';
import { REMOTE_TREE_CONTEXT, type RemoteTreeContext } from './remote-tree-context';
import { ServerTreeNode } from './server-tree-node';

@Component({
  selector: 'app-server-tree',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, ServerTreeNode],
  providers: [{ provide: REMOTE_TREE_CONTEXT, useExisting: forwardRef(() => ServerTree) }],
  template: `
    <section class="server-tree" data-testid="server-tree">
      <header class="head">
        <app-icon name="server" [size]="15" />
        <span class="title">{{ i18n.t('explorer.tree.title') }}</span>
      </header>
      <div class="body" role="tree" [attr.aria-label]="i18n.t('explorer.tree.title')">
        @if (tree(); as shown) {
          <app-server-tree-node [node]="shown.root()" />
        }
      </div>
    </section>
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
      min-height: 0;
    }
    .server-tree {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .head {
      display: flex;
      flex: none;
      align-items: center;
      gap: var(--space-xs);
      padding: var(--space-xs) var(--space-sm);
      border-bottom: 1px solid var(--border);
      color: var(--text-muted);
    }
    .title {
      font-weight: 600;
    }
    .body {
      flex: 1;
      min-height: 0;
      overflow: auto;
      padding: var(--space-2xs) var(--space-xs);
    }
  `,
})
export class ServerTree implements RemoteTreeContext {
  protected readonly i18n = inject(I18nService);
  readonly #tabs = inject(TabSessions);

  readonly tab = computed(() => this.#tabs.focused());
  /** The focused tab's own tree, made by its host on first use. */
  readonly tree = computed<RemoteTree | null>(() => {
    const injector = this.tab()?.injector() ?? null;
    return injector ? untracked(() => injector.get(RemoteTree, null)) : null;
  });
}
