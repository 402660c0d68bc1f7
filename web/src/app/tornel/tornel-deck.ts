// The deck: the scripts of the root as cards ("touches"), grouped by category, each with its schedule and actions.
import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, computed, inject, signal } from '@angular/core';
import { Icon } from '../core/controls/icon';
import type { TextParams } from '../core/i18n/dictionary';
import { ProfileStore } from '../sessions/profile-store';
import { PANEL_STYLES } from './panel-styles';
import { ROOT_GROUP } from './categories';
import { dropTargetAt } from './card-drop';
import type { Script } from './script-list';
import { TornelPageState } from './tornel-page-state';
import { TONES, TornelScripts, hexDigits, type DropTarget } from './tornel-scripts';
import { TornelTwin } from './tornel-twin';

@Component({
  selector: 'app-tornel-deck',
  imports: [Icon],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    'data-testid': 'tornel-deck',
    '(document:pointermove)': 'onPointerMove($event)',
    '(document:pointerup)': 'onPointerUp($event)',
    '(document:pointercancel)': 'cancelDrag()',
  },
  template: `
    <div class="bar">
      <input
        class="filter"
        data-testid="tornel-filter"
        [attr.aria-label]="state.t('page.filter')"
        [placeholder]="state.t('page.filter')"
        [value]="state.filter()"
        (input)="state.filter.set($any($event.target).value)"
        (keydown.escape)="state.filter.set('')"
      />
      @if (state.session() && state.canWrite()) {
        <button type="button" data-testid="tornel-new-category" (click)="scripts.newCategory()">
          {{ m('newCategory') }}
        </button>
        <button type="button" data-testid="tornel-new-script" (click)="scripts.newScript()">
          {{ m('newScript') }}
        </button>
      }
      @if (twin.twin(); as other) {
        <span class="twin" data-testid="tornel-twin-status">{{
          twin.twinBusy() ? tw('comparing') : tw('comparedTo', { server: twin.titleOf(other) })
        }}</span>
        <button type="button" data-testid="tornel-twin-close" (click)="twin.clearTwin()">{{ tw('close') }}</button>
      } @else {
        @for (other of twin.candidates(); track other.id) {
          <button type="button" data-testid="tornel-compare" (click)="twin.compareTwin(other)">
            {{ tw('compareTo', { server: twin.titleOf(other) }) }}
          </button>
        }
      }
      @if (state.filter().trim() !== '') {
        <span class="count">{{
          state.t('page.filterCount', { shown: shownCount(), total: state.scripts().length })
        }}</span>
      }
    </div>
    @if (state.alert(); as alert) {
      <p class="alert" data-testid="tornel-alert">
        {{ state.t('server.alert', { what: alert.label, value: alert.pct }) }}
      </p>
    }
    @if (!state.session()) {
      <p class="empty">{{ state.t('page.noSessions') }}</p>
    } @else if (state.loading() && state.scripts().length === 0) {
      <p class="empty">{{ state.t('page.reading', { root: state.root() }) }}</p>
    } @else if (state.listError(); as error) {
      <p class="empty error" data-testid="tornel-list-error">
        {{ state.t('page.readFailed', { root: state.root() }) }} : {{ error }}<br />{{ state.t('page.rootHint') }}
      </p>
    } @else if (state.rootMissing()) {
      <p class="empty">{{ state.t('page.rootMissing', { root: state.root() }) }}</p>
    } @else if (state.scripts().length === 0 && state.folders().length === 0) {
      <p class="empty">{{ state.t('page.empty', { root: state.root() }) }}</p>
    } @else if (shownCount() === 0 && state.filter().trim() !== '') {
      <p class="empty">{{ state.t('page.noMatch') }}</p>
    } @else {
      @for (group of state.groups(); track group.folder) {
        @if (catPlaceholder(group.folder) === 'before') {
          <div class="cat-placeholder" data-testid="tornel-cat-placeholder"></div>
        }
        <section
          class="group"
          data-testid="tornel-group"
          [attr.data-folder]="group.folder"
          [class.drop-target]="dropTarget()?.folder === group.folder"
          [class.cat-dragging]="dragCat() === group.folder"
          [style.--tone]="scripts.tone(group.folder)"
        >
          @if (state.groups().length > 1) {
            <header class="group-head">
              <h3
                data-testid="tornel-group-name"
                [attr.title]="group.folder !== root && state.canWrite() ? m('renameHint') : null"
                (dblclick)="group.folder !== root && scripts.renameCategory(group.folder)"
              >
                {{ group.folder === root ? state.t('page.uncategorised') : group.folder }} · {{ group.scripts.length }}
              </h3>
              <span class="tools" [class.open]="scripts.coloring() === group.folder">
                @if (hasProfile()) {
                  <span
                    class="grip"
                    role="button"
                    data-testid="tornel-group-grip"
                    [attr.title]="m('categoryDrag')"
                    [attr.aria-label]="m('categoryDrag')"
                    (pointerdown)="grabCategory($event, group.folder)"
                  >
                    <app-icon name="grip-vertical" [size]="12" />
                  </span>
                  @for (tool of headTools(group.folder, $first, $last); track tool.id) {
                    <button
                      type="button"
                      [attr.data-testid]="'tornel-group-' + tool.id"
                      [attr.title]="m(tool.title)"
                      [attr.aria-label]="m(tool.title)"
                      [disabled]="tool.disabled"
                      (click)="tool.run()"
                    >
                      <app-icon [name]="tool.icon" [size]="12" />
                    </button>
                  }
                }
                @if (state.canWrite() && group.folder !== root) {
                  <button
                    type="button"
                    data-testid="tornel-group-rename"
                    [attr.title]="m('renameCategory')"
                    (click)="scripts.renameCategory(group.folder)"
                  >
                    {{ m('rename') }}
                  </button>
                  <button
                    type="button"
                    data-testid="tornel-group-remove"
                    [disabled]="scripts.countIn(group.folder) > 0"
                    [attr.title]="removeCategoryTitle(group.folder)"
                    (click)="scripts.removeCategory(group.folder)"
                  >
                    {{ m('remove') }}
                  </button>
                }
              </span>
            </header>
            @if (scripts.coloring() === group.folder) {
              <div class="tones" data-testid="tornel-tones" (keydown.escape)="scripts.coloring.set(null)">
                @for (tone of tones; track tone) {
                  <button
                    type="button"
                    class="swatch"
                    data-testid="tornel-tone"
                    [attr.data-tone]="tone"
                    [attr.title]="m('tones.' + tone)"
                    [attr.aria-label]="m('tones.' + tone)"
                    [style.background]="'var(--cat-' + tone + ')'"
                    (click)="scripts.setTone(group.folder, tone)"
                  ></button>
                }
                <button type="button" data-testid="tornel-tone-none" (click)="scripts.setTone(group.folder, null)">
                  {{ m('categoryNoColor') }}
                </button>
                <input
                  class="hex"
                  data-testid="tornel-hex"
                  maxlength="6"
                  placeholder="7a5cc4"
                  [attr.aria-label]="m('categoryColor')"
                  [value]="scripts.hexDraft()"
                  (input)="onHex($event)"
                  (keydown.enter)="scripts.applyHex(group.folder)"
                />
                <button
                  type="button"
                  data-testid="tornel-hex-apply"
                  [attr.title]="m('hexApply')"
                  [attr.aria-label]="m('hexApply')"
                  [disabled]="!hexValid()"
                  (click)="scripts.applyHex(group.folder)"
                >
                  <app-icon name="check" [size]="12" />
                </button>
              </div>
            }
          }
          @if (group.scripts.length === 0) {
            <p class="empty">{{ state.t('page.categoryEmpty') }}</p>
          }
          <div class="cards">
            @for (script of group.scripts; track script.path) {
              @if (dropTarget(); as target) {
                @if (target.folder === group.folder && target.before === script.path) {
                  <div class="card ghost" data-testid="tornel-drop-slot"></div>
                }
              }
              <article
                class="card"
                data-testid="tornel-card"
                [attr.data-path]="script.path"
                [class.dragged]="dragging() === script.path"
                (pointerdown)="grab($event, script)"
              >
                <header>
                  @if (state.running().has(script.path)) {
                    <span class="spin" aria-hidden="true"></span>
                  }
                  <strong class="name">{{ script.name }}</strong>
                  @if (twinVerdict(script.path); as verdict) {
                    @if (verdict === 'differs') {
                      <button
                        type="button"
                        class="drift"
                        data-testid="tornel-twin-differs"
                        [attr.title]="tw('differsWhy', { server: twinTitle() })"
                        (click)="twin.showDrift(script.path)"
                      >
                        {{ tw('differs') }}
                      </button>
                    } @else if (verdict === 'absent') {
                      <span
                        class="drift"
                        data-testid="tornel-twin-absent"
                        [attr.title]="tw('absentWhy', { server: twinTitle() })"
                        >{{ tw('absent') }}</span
                      >
                    }
                  }
                </header>
                @if (state.traceOf(script.path); as trace) {
                  <p class="trace" data-testid="tornel-card-trace" [class.failing]="trace.failing">
                    @if (trace.bars.length > 0) {
                      <span class="bars" aria-hidden="true">
                        @for (bar of trace.bars; track $index) {
                          <i [class.ok]="bar === true" [class.ko]="bar === false"></i>
                        }
                      </span>
                    }
                    @if (trace.note; as note) {
                      <span data-testid="tornel-card-note">{{ state.t('card.' + note.key, note.params) }}</span>
                    }
                  </p>
                }
                <p class="when" data-testid="tornel-card-when">
                  @if (state.cardTask(script.path); as task) {
                    {{ task.paused ? state.t('card.pausedBadge') : task.human + ' · ' + task.next }}
                  } @else if (!script.executable) {
                    {{ state.t('card.notExecutable') }}
                  } @else {
                    {{ state.t('card.notScheduled') }}
                  }
                </p>
                <div class="actions">
                  @if (state.running().has(script.path)) {
                    <button type="button" data-testid="tornel-stop" (click)="state.stop(script.path)">
                      {{ state.t('card.stop') }}
                    </button>
                  } @else {
                    <button
                      type="button"
                      data-testid="tornel-run"
                      [disabled]="!state.canExecute()"
                      [attr.title]="runTitle(script)"
                      (click)="state.run(script)"
                    >
                      {{ state.t('card.run') }}
                    </button>
                  }
                  @if (state.canExecute()) {
                    @if (state.cardTask(script.path); as task) {
                      <button type="button" data-testid="tornel-pause" (click)="state.togglePause(task)">
                        {{ task.paused ? state.t('card.resume') : state.t('card.pause') }}
                      </button>
                    } @else {
                      <button
                        type="button"
                        data-testid="tornel-schedule"
                        [attr.title]="state.t('card.taskSettings')"
                        (click)="state.schedule(script)"
                      >
                        {{ state.t('card.schedule') }}
                      </button>
                    }
                  }
                </div>
                <!-- Shown while the pointer rests on the card or the focus is inside it. -->
                <div class="actions card-tools" data-testid="tornel-card-tools">
                  <button type="button" data-testid="tornel-edit" (click)="scripts.edit(script.path)">
                    {{ m('editContent') }}
                  </button>
                  @if (state.canExecute()) {
                    <button
                      type="button"
                      data-testid="tornel-rehearse"
                      [attr.title]="state.t('card.rehearseWhy')"
                      (click)="state.run(script, { rehearse: true })"
                    >
                      {{ state.t('card.rehearse') }}
                    </button>
                    <button type="button" data-testid="tornel-run-args" (click)="state.run(script, { withArgs: true })">
                      {{ state.t('card.runWithArgs') }}
                    </button>
                    @if (state.cardTask(script.path)) {
                      <button
                        type="button"
                        data-testid="tornel-schedule"
                        [attr.title]="state.t('card.taskSettings')"
                        (click)="state.schedule(script)"
                      >
                        {{ state.t('card.taskSettings') }}
                      </button>
                    }
                    <button type="button" data-testid="tornel-show-log" (click)="state.showLog(script.path)">
                      {{ state.t('card.showLog') }}
                    </button>
                  }
                  @if (state.canWrite()) {
                    <button type="button" data-testid="tornel-move" (click)="scripts.moveScript(script)">
                      {{ m('moveScript') }}
                    </button>
                    <button type="button" data-testid="tornel-remove" (click)="scripts.removeScript(script)">
                      {{ m('removeScript') }}
                    </button>
                  }
                </div>
              </article>
            }
            @if (dropTarget(); as target) {
              @if (target.folder === group.folder && target.before === null) {
                <div class="card ghost" data-testid="tornel-drop-slot"></div>
              }
            }
          </div>
        </section>
        @if (catPlaceholder(group.folder) === 'after') {
          <div class="cat-placeholder" data-testid="tornel-cat-placeholder"></div>
        }
      }
    }
  `,
  styles: [
    PANEL_STYLES,
    `
      .bar {
        display: flex;
        gap: 6px;
        align-items: center;
        margin-bottom: 8px;
      }
      .filter {
        flex: 1;
      }
      .empty {
        color: var(--text-muted);
      }
      .error {
        color: var(--danger, #e5484d);
      }
      h3 {
        margin: 8px 0 4px;
        font-size: 12px;
        color: var(--text-muted);
      }
      .cards {
        display: grid;
        grid-template-columns: repeat(auto-fill, minmax(220px, 1fr));
        gap: 8px;
      }
      .card {
        padding: 8px;
        border: 1px solid var(--border);
        border-radius: var(--radius-sm);
        background: var(--surface);
      }
      .when {
        margin: 4px 0;
        color: var(--text-muted);
      }
      .card > header {
        display: flex;
        align-items: center;
        gap: 4px;
      }
      .drift {
        margin-left: auto;
        padding: 0 4px;
        font-size: 11px;
        color: var(--warning, #f5a524);
        border: 1px solid currentColor;
        border-radius: 4px;
        background: transparent;
      }
      .twin {
        color: var(--text-muted);
      }
      .actions {
        display: flex;
        flex-wrap: wrap;
        gap: 4px;
      }
      .actions button {
        font-size: 11px;
      }
      /* The tools take room only on the card the pointer rests on or the focus is in. */
      .card .card-tools {
        display: none;
      }
      .card:hover .card-tools,
      .card:focus-within .card-tools {
        display: flex;
      }
      .alert {
        margin: 4px 0;
        color: var(--danger, #e5484d);
      }
      .group {
        border-left: 3px solid var(--tone, transparent);
        padding-left: 6px;
        border-radius: var(--radius-sm);
      }
      .group.drop-target {
        background: color-mix(in srgb, var(--accent) 8%, transparent);
      }
      .group-head {
        display: flex;
        align-items: center;
        gap: 6px;
      }
      .group-head .tools {
        display: flex;
        gap: 2px;
        visibility: hidden;
      }
      .group-head:hover .tools,
      .group-head:focus-within .tools,
      .group-head .tools.open {
        visibility: visible;
      }
      .tools button {
        font-size: 11px;
      }
      .tones {
        display: flex;
        gap: 4px;
        align-items: center;
        margin-bottom: 6px;
      }
      .swatch {
        width: 16px;
        height: 16px;
        border-radius: 50%;
        border: 1px solid var(--border);
      }
      .hex {
        width: 6em;
      }
      .trace {
        display: flex;
        gap: 6px;
        align-items: center;
        margin: 4px 0 0;
        color: var(--text-muted);
      }
      .trace.failing {
        color: var(--danger, #e5484d);
      }
      .bars {
        display: inline-flex;
        gap: 2px;
      }
      .bars i {
        width: 4px;
        height: 10px;
        border-radius: 1px;
        background: var(--border);
      }
      .bars i.ok {
        background: var(--success, #30a46c);
      }
      .bars i.ko {
        background: var(--danger, #e5484d);
      }
      .card.dragged {
        display: none;
      }
      .card.ghost {
        min-height: 48px;
        border-style: dashed;
        background: transparent;
      }
      .card {
        touch-action: none;
      }
      .grip {
        display: inline-flex;
        cursor: grab;
        touch-action: none;
      }
      .group.cat-dragging {
        opacity: 0.4;
      }
      .cat-placeholder {
        height: 28px;
        margin: 4px 0;
        border: 1px dashed var(--accent);
        border-radius: var(--radius-sm);
      }
    `,
  ],
})
export class TornelDeck {
  protected readonly state = inject(TornelPageState);
  protected readonly scripts = inject(TornelScripts);
  protected readonly twin = inject(TornelTwin);
  protected readonly root = ROOT_GROUP;
  protected readonly tones = TONES;
  readonly #host = inject<ElementRef<HTMLElement>>(ElementRef);
  readonly #profiles = inject(ProfileStore);
  protected readonly dragging = signal<string | null>(null);
  protected readonly dropTarget = signal<DropTarget | null>(null);
  protected readonly hexValid = computed(() => /^(?:[0-9a-f]{3}|[0-9a-f]{6})$/.test(this.scripts.hexDraft()));
  protected readonly hasProfile = computed(() => {
    const id = this.state.session()?.remote.profileId() ?? null;
    return id !== null && this.#profiles.find(id) !== undefined;
  });
  #grab: { script: Script; x: number; y: number } | null = null;
  #frame = 0;
  /** The category being dragged by its grip, and the one under the pointer. */
  protected readonly dragCat = signal<string | null>(null);
  protected readonly dropCat = signal<string | null>(null);
  #catGrab: { folder: string; y: number } | null = null;
  #catFrame = 0;

  constructor() {
    inject(DestroyRef).onDestroy(() => {
      this.#endDrag();
      this.#endCategoryDrag();
    });
  }

  // Dragging a category by its grip: 5 px of vertical movement start it, and the header under the pointer, looked up
  // at most once a frame, is where it goes. It takes that category's place, so the placeholder stands on the side
  // it comes from.

  protected grabCategory(event: PointerEvent, folder: string): void {
    if (event.button !== 0) return;
    event.preventDefault();
    this.#catGrab = { folder, y: event.clientY };
  }

  protected catPlaceholder(folder: string): 'before' | 'after' | null {
    const from = this.dragCat();
    if (from === null || this.dropCat() !== folder || folder === from) return null;
    const names = this.state.groups().map((group) => group.folder);
    return names.indexOf(from) < names.indexOf(folder) ? 'after' : 'before';
  }

  #catMove(event: PointerEvent): void {
    const grab = this.#catGrab!;
    if (this.dragCat() === null) {
      if (Math.abs(event.clientY - grab.y) < 5) return;
      this.dragCat.set(grab.folder);
      this.#host.nativeElement.ownerDocument.documentElement.classList.add('tornel-dragging');
    }
    const { clientX, clientY } = event;
    cancelAnimationFrame(this.#catFrame);
    this.#catFrame = requestAnimationFrame(() => this.#catDecide(clientX, clientY));
  }

  #catDecide(x: number, y: number): void {
    const under = this.#host.nativeElement.ownerDocument.elementFromPoint(x, y);
    const group = under?.closest<HTMLElement>('[data-testid="tornel-group"]');
    const folder = group && this.#host.nativeElement.contains(group) ? (group.dataset['folder'] ?? null) : null;
    // Over a placeholder the target stays what it was.
    if (folder === null && under?.closest('[data-testid="tornel-cat-placeholder"]')) return;
    if (folder !== this.dropCat()) this.dropCat.set(folder);
  }

  #catRelease(event: PointerEvent): void {
    const from = this.dragCat();
    if (from !== null) {
      cancelAnimationFrame(this.#catFrame);
      this.#catDecide(event.clientX, event.clientY);
    }
    const to = this.dropCat();
    this.#endCategoryDrag();
    if (from !== null && to !== null && to !== from) void this.scripts.dropCategory(from, to);
  }

  #endCategoryDrag(): void {
    cancelAnimationFrame(this.#catFrame);
    this.#catGrab = null;
    this.dragCat.set(null);
    this.dropCat.set(null);
    this.#host.nativeElement.ownerDocument.documentElement.classList.remove('tornel-dragging');
  }

  protected tw(key: string, params?: TextParams): string {
    return this.state.t(`twin.${key}`, params);
  }

  protected twinVerdict(path: string) {
    return this.twin.twinState().get(path)?.verdict ?? null;
  }

  protected readonly twinTitle = computed(() => {
    const other = this.twin.twin();
    return other ? this.twin.titleOf(other) : '';
  });

  protected m(key: string, params?: TextParams): string {
    return this.state.t(`manage.${key}`, params);
  }

  /** The header's order and colour tools, offered when the session has a profile to store them in. */
  protected headTools(folder: string, first: boolean, last: boolean) {
    return [
      {
        id: 'up',
        icon: 'arrow-up',
        title: 'categoryUp',
        disabled: first,
        run: () => this.scripts.moveCategory(folder, -1),
      },
      {
        id: 'down',
        icon: 'arrow-down',
        title: 'categoryDown',
        disabled: last,
        run: () => this.scripts.moveCategory(folder, 1),
      },
      {
        id: 'color',
        icon: 'palette',
        title: 'categoryColor',
        disabled: false,
        run: () => this.scripts.toggleColoring(folder),
      },
    ];
  }

  protected removeCategoryTitle(folder: string): string {
    const count = this.scripts.countIn(folder);
    return count > 0 ? this.m('removeCategoryFull', { count }) : this.m('removeCategory');
  }

  protected onHex(event: Event): void {
    const input = event.target as HTMLInputElement;
    const digits = hexDigits(input.value);
    input.value = digits;
    this.scripts.hexDraft.set(digits);
  }

  // Dragging a card: a press on it (not on its buttons) starts tracking, 5 px of movement starts the drag.

  protected grab(event: PointerEvent, script: Script): void {
    if (event.button !== 0 || !this.state.canWrite() || (event.target as Element).closest('button')) return;
    this.#grab = { script, x: event.clientX, y: event.clientY };
  }

  protected onPointerMove(event: PointerEvent): void {
    if (this.#catGrab) {
      this.#catMove(event);
      return;
    }
    const grab = this.#grab;
    if (!grab) return;
    if (this.dragging() === null) {
      if (Math.hypot(event.clientX - grab.x, event.clientY - grab.y) < 5) return;
      this.dragging.set(grab.script.path);
      this.#host.nativeElement.ownerDocument.documentElement.classList.add('tornel-dragging');
    }
    const { clientX, clientY } = event;
    cancelAnimationFrame(this.#frame);
    this.#frame = requestAnimationFrame(() => this.#decide(clientX, clientY));
  }

  protected onPointerUp(event: PointerEvent): void {
    if (this.#catGrab) {
      this.#catRelease(event);
      return;
    }
    const grab = this.#grab;
    if (!grab || this.dragging() === null) {
      this.#endDrag();
      return;
    }
    cancelAnimationFrame(this.#frame);
    this.#decide(event.clientX, event.clientY);
    const target = this.dropTarget();
    this.#endDrag();
    if (target) void this.scripts.onScriptDropped(grab.script, target);
  }

  protected cancelDrag(): void {
    this.#endDrag();
    this.#endCategoryDrag();
  }

  #decide(x: number, y: number): void {
    const host = this.#host.nativeElement;
    const box = (element: Element) => element.getBoundingClientRect();
    const areas = [...host.querySelectorAll<HTMLElement>('[data-testid="tornel-group"]')].map((element) => ({
      folder: element.dataset['folder']!,
      box: box(element),
    }));
    const cards = [...host.querySelectorAll<HTMLElement>('[data-testid="tornel-card"]')]
      .filter((element) => element.dataset['path'] !== this.dragging())
      .map((element) => ({
        folder: element.closest<HTMLElement>('[data-testid="tornel-group"]')!.dataset['folder']!,
        path: element.dataset['path']!,
        box: box(element),
      }));
    const deck = box(host);
    const outside = x < deck.left || x > deck.right || y < deck.top || y > deck.bottom;
    const target = outside ? null : dropTargetAt(x, y, areas, cards);
    const now = this.dropTarget();
    if (target?.folder !== now?.folder || target?.before !== now?.before) this.dropTarget.set(target);
  }

  #endDrag(): void {
    cancelAnimationFrame(this.#frame);
    this.#grab = null;
    this.dragging.set(null);
    this.dropTarget.set(null);
    this.#host.nativeElement.ownerDocument.documentElement.classList.remove('tornel-dragging');
  }

  protected shownCount(): number {
    return this.state.groups().reduce((sum, group) => sum + group.scripts.length, 0);
  }

  protected runTitle(script: Script): string {
    return this.state.canExecute()
      ? this.state.t('card.runTitle', { name: script.name })
      : this.state.t('card.openFtp', { name: script.name });
  }
}
