// One row of a folder tree and, when it is an expanded folder, its children: the server tree's rows, and the local
// pane's tree view when used with `local`. Rows of a big folder are added a batch per frame, so opening a folder of
// ten thousand entries never holds the window.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  InjectionToken,
  Injector,
  computed,
  effect,
  inject,
  input,
  signal,
  untracked,
} from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { I18nService } from '../../core/i18n/i18n.service';
import { SettingsStore } from '../../core/settings/settings-store';
import { DragFlow } from '../drag/drag-flow';
import { shownName } from '../../core/shown-name';
import { DragHint, LOCAL_SIDE, type DraggedItems } from '../drag/drag-hint';
import { LocalFiles } from '../local/local-files';
import type { DirectoryTree } from './directory-tree';
import { LocalTree } from './local-tree';
import { REMOTE_TREE_CONTEXT } from './remote-tree-context';
import { TreeActions, type TreeScope } from './tree-actions';
import { TreeMenu } from './tree-menu';
import { isHiddenName, type TreeNode } from './tree-node';
import { ROOT_PATH, parentPath } from './tree-paths';

export interface RowBatches {
  /** Rows drawn at once when a folder opens. */
  readonly first: number;
  /** Rows added at each following frame. */
  readonly more: number;
  /** Runs the work at the next frame; the function returned cancels it. */
  readonly nextFrame: (run: () => void) => () => void;
}

export const ROW_BATCHES = new InjectionToken<RowBatches>('ROW_BATCHES', {
  providedIn: 'root',
  factory: () => ({
    first: 400,
    more: 400,
    nextFrame: (run) => {
      const handle = requestAnimationFrame(run);
      return () => cancelAnimationFrame(handle);
    },
  }),
});

@Component({
  selector: 'app-server-tree-node',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    @let here = node();
    <div
      class="row"
      role="treeitem"
      data-testid="tree-node"
      [attr.data-tree-path]="here.path"
      [attr.data-drop-dir]="here.isDir ? here.path : null"
      [attr.data-drop-scope]="local() ? 'local' : 'remote'"
      [attr.aria-expanded]="here.isDir ? here.expanded : null"
      [attr.aria-selected]="picked()"
      [class.active]="active()"
      [class.picked]="picked()"
      [class.joined-above]="joinedAbove()"
      [class.joined-below]="joinedBelow()"
      [class.drop-target]="dropTarget()"
      [attr.data-drop-target]="dropTarget() ? 'true' : null"
      (pointerdown)="onPress($event)"
      (dragstart)="$event.preventDefault()"
      (click)="onClick($event)"
      (dblclick)="onDoubleClick()"
      (contextmenu)="onMenu($event)"
    >
      @if (here.isDir) {
        <button
          type="button"
          class="chevron"
          data-testid="tree-chevron"
          [class.open]="here.expanded"
          [class.loading]="here.loading"
          [attr.aria-label]="
            i18n.t(here.expanded ? 'explorer.tree.collapse' : 'explorer.tree.expand', { name: here.name })
          "
          (click)="onChevron($event)"
          (dblclick)="$event.stopPropagation()"
        >
          <app-icon name="chevron-right" [size]="12" />
        </button>
      } @else {
        <span class="spacer"></span>
      }
      <button type="button" class="label" data-testid="tree-label" [attr.title]="here.path">
        <app-icon [name]="here.isDir ? 'folder' : 'file'" [size]="14" />
        <span class="name">{{ shownName(here.name) }}</span>
      </button>
    </div>
    @if (here.expanded) {
      <div class="children" role="group">
        @for (child of drawn(); track child.path) {
          <app-server-tree-node [node]="child" [local]="local()" />
        } @empty {
          @if (here.error; as reason) {
            <div class="note refused" data-testid="tree-refused" [attr.title]="reason">
              {{ i18n.t('explorer.tree.refused') }}
            </div>
          } @else if (!here.loading) {
            <div class="note" data-testid="tree-empty">{{ i18n.t('explorer.tree.empty') }}</div>
          }
        }
      </div>
    }
  `,
  styles: `
    :host {
      display: block;
    }
    .row {
      display: flex;
      align-items: center;
      gap: 2px;
      min-height: 24px;
      padding-right: var(--space-xs);
      border-radius: var(--radius-sm);
      cursor: default;
      user-select: none;
    }
    .row:hover {
      background: var(--state-hover);
    }
    .row.active .label {
      color: var(--accent);
      font-weight: 600;
    }
    .row.picked {
      background: var(--state-selected);
    }
    .row.drop-target {
      background: color-mix(in srgb, var(--accent) 18%, transparent);
      box-shadow: inset 0 0 0 1px var(--accent);
    }
    .row.picked.joined-above {
      border-top-left-radius: 0;
      border-top-right-radius: 0;
    }
    .row.picked.joined-below {
      border-bottom-left-radius: 0;
      border-bottom-right-radius: 0;
    }
    .chevron,
    .spacer {
      flex: none;
      width: 18px;
      height: 18px;
    }
    .chevron {
      display: inline-grid;
      place-items: center;
      padding: 0;
      border: 0;
      background: none;
      color: var(--text-muted);
      cursor: pointer;
      transition: transform 0.12s ease;
    }
    .chevron.open {
      transform: rotate(90deg);
    }
    .chevron.loading {
      animation: tree-loading 0.9s linear infinite;
    }
    @keyframes tree-loading {
      to {
        transform: rotate(360deg);
      }
    }
    .label {
      display: flex;
      flex: 1;
      align-items: center;
      gap: var(--space-2xs);
      min-width: 0;
      padding: 0;
      border: 0;
      background: none;
      color: inherit;
      font: inherit;
      text-align: left;
      cursor: default;
    }
    .name {
      overflow: hidden;
      white-space: nowrap;
      text-overflow: ellipsis;
    }
    .children {
      padding-left: 12px;
    }
    .note {
      padding: 2px 0 2px 20px;
      color: var(--text-faint);
      font-size: 0.9em;
      font-style: italic;
    }
    .note.refused {
      color: var(--danger);
    }
  `,
})
export class ServerTreeNode {
  readonly node = input.required<TreeNode>();
  readonly local = input(false);

  protected readonly i18n = inject(I18nService);
  protected readonly shownName = shownName;
  readonly #injector = inject(Injector);
  readonly #settings = inject(SettingsStore);
  readonly #remote = inject(REMOTE_TREE_CONTEXT, { optional: true });
  readonly #actions = inject(TreeActions);
  readonly #menu = inject(TreeMenu);
  readonly #batches = inject(ROW_BATCHES);
  readonly #limit = signal(this.#batches.first);
  readonly #hint = inject(DragHint);
  readonly #flow = inject(DragFlow);
  #abortDrag: (() => void) | null = null;
  /** A drag that ended on a drop is followed by the click of its release, which is no click on this row. */
  #ignoreClick = false;

  // The local side is reached only by local rows: a server row never creates the local tree.
  readonly #tree = computed<DirectoryTree | null>(() =>
    this.local() ? untracked(() => this.#injector.get(LocalTree)) : (this.#remote?.tree() ?? null),
  );
  readonly #currentPath = computed(() => {
    if (this.local()) return untracked(() => this.#injector.get(LocalFiles)).currentPath();
    return this.#remote?.tree()?.session.currentPath() ?? null;
  });

  protected readonly active = computed(() => this.node().isDir && this.node().path === this.#currentPath());
  protected readonly picked = computed(() => this.#tree()?.isSelected(this.node().path) === true);
  /** The drag hint points at this folder, on this row's side. */
  protected readonly dropTarget = computed(() => {
    const hint = this.#hint.hint();
    return hint !== null && hint.path === this.node().path && hint.sessionId === this.#side();
  });
  protected readonly joinedAbove = computed(
    () => this.picked() && this.#tree()!.neighbourSelected(this.node().path, -1),
  );
  protected readonly joinedBelow = computed(
    () => this.picked() && this.#tree()!.neighbourSelected(this.node().path, 1),
  );

  /** The children shown: hidden names only with the `showHidden` setting. */
  protected readonly shown = computed(() => {
    const node = this.node();
    if (!node.expanded || !node.children) return [];
    return this.#settings.showHidden() ? node.children : node.children.filter((child) => !isHiddenName(child.name));
  });
  protected readonly drawn = computed(() => {
    const shown = this.shown();
    const limit = this.#limit();
    return shown.length > limit ? shown.slice(0, limit) : shown;
  });

  constructor() {
    inject(DestroyRef).onDestroy(() => this.#abortDrag?.());
    effect((onCleanup) => {
      const expanded = this.node().expanded;
      const total = this.shown().length;
      const limit = this.#limit();
      if (!expanded) {
        if (limit !== this.#batches.first) this.#limit.set(this.#batches.first);
        return;
      }
      if (total > limit) onCleanup(this.#batches.nextFrame(() => this.#limit.set(limit + this.#batches.more)));
    });
  }

  protected onChevron(event: MouseEvent): void {
    event.stopPropagation();
    void this.#tree()?.toggle(this.node());
  }

  protected onClick(event: MouseEvent): void {
    if (this.#ignoreClick) {
      this.#ignoreClick = false;
      return;
    }
    const tree = this.#tree();
    const path = this.node().path;
    if (!tree || path === ROOT_PATH) return;
    const mod = event.ctrlKey || event.metaKey;
    if (event.shiftKey) tree.extendTo(path, mod);
    else if (mod) tree.toggleSelection(path);
    else tree.selectOnly(path);
  }

  protected onDoubleClick(): void {
    const scope = this.#scope();
    if (scope) this.#actions.open(this.node(), scope);
  }

  protected onMenu(event: MouseEvent): void {
    const tree = this.#tree();
    const scope = this.#scope();
    if (tree && scope) this.#menu.open(event, tree, this.node(), scope);
  }

  // ---- dragging ----------------------------------------------------------------------------------------------------

  protected onPress(event: PointerEvent): void {
    this.#ignoreClick = false;
    if (event.button !== 0 || this.node().path === ROOT_PATH) return;
    const side = this.#side();
    const tree = this.#tree();
    if (side === null || !tree) return;
    this.#abortDrag?.();
    this.#abortDrag = this.#flow.track(event, {
      take: () => this.#dragged(tree, side),
      dropped: () => {
        this.#ignoreClick = true;
      },
    });
  }

  /** The selected nodes beside this one when it is selected, else this node alone. */
  #dragged(tree: DirectoryTree, side: string): DraggedItems {
    const node = this.node();
    const parent = parentPath(node.path);
    const nodes = tree.isSelected(node.path)
      ? tree.selectedNodes().filter((selected) => parentPath(selected.path) === parent)
      : [node];
    return {
      from: side,
      fromDir: parent,
      entries: nodes.map((selected) => ({ name: selected.name, isDir: selected.isDir })),
    };
  }

  /** "local", or the id of the tab whose tree this row is in. */
  #side(): string | null {
    if (this.local()) return LOCAL_SIDE;
    return this.#remote?.tab()?.id ?? null;
  }

  #scope(): TreeScope | null {
    if (this.local()) return { local: true };
    const tab = this.#remote?.tab() ?? null;
    const tree = this.#remote?.tree() ?? null;
    return tab && tree ? { local: false, tab, remote: tree.session } : null;
  }
}
