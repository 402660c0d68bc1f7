// The git panel beside the tab's terminal: the repository's head with its synchronisation, and three views, the
// changes (stage, discard, inline diff, commit), the branches and the history. Reads and actions go through the
// tab's watcher, which words action failures; read failures are toasted here and the view keeps what it had.
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { Icon } from '../../core/controls/icon';
import { DialogService } from '../../core/dialogs/dialog-service';
import type { GitBranch, GitCommitDetail, GitLogCommit, GitStatus } from '../../core/git-records';
import { I18nService } from '../../core/i18n/i18n.service';
import { ToastCenter } from '../../core/toasts/toast-center';
import type { TabSession } from '../../sessions/tab-session';
import { PreviewDocs } from '../preview/preview-docs';
import { GitWatcher } from './git-watcher';
import {
  ageOfSeconds,
  ageOfTime,
  canPublish,
  diffLines,
  fileGroups,
  fingerprint,
  groupAction,
  rowPaths,
  splitPath,
  switchFor,
  type Age,
  type DiffLine,
  type FileGroup,
  type FileRow,
} from './git-rows';
import { addGitTexts } from '../tools-texts';

export type GitPanelView = 'changes' | 'branches' | 'log';
/** How the back end names a detached head. */
export const DETACHED = 'HEAD détachée';

interface OpenDiff {
  readonly key: string;
  readonly lines: readonly DiffLine[];
  readonly truncated: boolean;
}

@Component({
  selector: 'app-git-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  host: { 'data-testid': 'git-panel', '[attr.aria-busy]': 'busy()' },
  template: `
    @if (shown(); as status) {
      <header class="head">
        <button
          type="button"
          class="branch"
          data-testid="git-branch"
          [title]="t('panel.branchTitle', { root: status.root })"
          (click)="view.set('branches')"
        >
          {{ status.branch }}
        </button>
        <div class="sync" role="group" [attr.aria-label]="t('panel.sync')">
          <button
            type="button"
            data-testid="git-pull"
            [class.hot]="status.behind > 0"
            [disabled]="acting() || status.behind === 0"
            [title]="
              status.behind > 0
                ? t('panel.pullTitle', { n: status.behind, upstream: status.upstream })
                : t('panel.nothingToPull')
            "
            (click)="sync('pull')"
          >
            ↓{{ status.behind }}
          </button>
          @if (publishable()) {
            <button
              type="button"
              data-testid="git-publish"
              [disabled]="acting()"
              [title]="t('panel.publishTitle')"
              (click)="sync('push')"
            >
              ↑ {{ t('panel.publish') }}
            </button>
          } @else {
            <button
              type="button"
              data-testid="git-push"
              [class.hot]="status.ahead > 0 && status.behind === 0"
              [disabled]="acting() || status.ahead === 0"
              [title]="
                status.ahead > 0
                  ? t('panel.pushTitle', { n: status.ahead, upstream: status.upstream })
                  : t('panel.nothingToPush')
              "
              (click)="sync('push')"
            >
              ↑{{ status.ahead }}
            </button>
          }
          <button
            type="button"
            data-testid="git-fetch"
            [disabled]="acting()"
            [title]="t('panel.fetchTitle')"
            (click)="sync('fetch')"
          >
            <app-icon name="refresh-cw" [size]="12" />
          </button>
        </div>
        <p class="upstream" data-testid="git-upstream">
          @if (status.upstream === '') {
            {{ t('panel.noUpstream') }}
          } @else {
            {{ status.upstream }} ·
            {{
              status.fetchedAgo === null
                ? t('panel.neverSynced')
                : t('panel.synced', { when: age(ageOfSeconds(status.fetchedAgo)) })
            }}
          }
        </p>
        <nav class="views" role="tablist" [attr.aria-label]="t('panel.views')">
          <button
            type="button"
            role="tab"
            data-testid="git-view-changes"
            [attr.aria-selected]="view() === 'changes'"
            (click)="view.set('changes')"
          >
            {{ t('panel.changes') }}
            @if (status.files.length > 0) {
              {{ ' ' + status.files.length }}
            }
          </button>
          <button
            type="button"
            role="tab"
            data-testid="git-view-branches"
            [attr.aria-selected]="view() === 'branches'"
            (click)="view.set('branches')"
          >
            {{ t('panel.branches') }}
            @if (status.branchCount > 0) {
              {{ ' ' + status.branchCount }}
            }
          </button>
          <button
            type="button"
            role="tab"
            data-testid="git-view-log"
            [attr.aria-selected]="view() === 'log'"
            (click)="view.set('log')"
          >
            {{ t('panel.log') }}
          </button>
        </nav>
      </header>
      @switch (view()) {
        @case ('changes') {
          <section class="changes" data-testid="git-changes">
            @for (group of groups(); track group.name) {
              <div class="group" [attr.data-git-group]="group.name">
                <div class="group-head">
                  <span>{{ t('changes.' + group.name) }} · {{ group.rows.length }}</span>
                  @if (group.name !== 'conflicted') {
                    <button type="button" data-testid="git-group-all" [disabled]="acting()" (click)="actOnGroup(group)">
                      {{ group.name === 'staged' ? t('changes.unstageAll') : t('changes.stageAll') }}
                    </button>
                  }
                </div>
                @for (row of group.rows; track row.key) {
                  <div
                    class="row"
                    data-testid="git-file"
                    [attr.data-git-path]="row.file.path"
                    [attr.data-git-side]="row.side"
                  >
                    <input
                      type="checkbox"
                      data-testid="git-file-check"
                      [checked]="checked(row)"
                      [disabled]="acting() || row.file.kind === 'conflicted'"
                      [attr.aria-label]="
                        row.side === 'index'
                          ? t('changes.unstagePath', { path: row.file.path })
                          : t('changes.stagePath', { path: row.file.path })
                      "
                      (change)="toggle(row, $event)"
                    />
                    <span class="letter">{{ row.letter }}</span>
                    <button type="button" class="name" [disabled]="row.folder" (click)="toggleDiff(row)">
                      {{ split(row.file.path).name }} <span class="folder">{{ split(row.file.path).folder }}</span>
                    </button>
                    @if (row.lines; as lines) {
                      @if (lines.binary) {
                        <span class="lines">{{ t('changes.binary') }}</span>
                      } @else {
                        <span class="lines"
                          ><span class="add">+{{ lines.added }}</span>
                          <span class="del">−{{ lines.removed }}</span></span
                        >
                      }
                    }
                    <button
                      type="button"
                      class="tool"
                      [title]="row.side === 'untracked' ? t('changes.openFile') : t('changes.sideBySide')"
                      (click)="openRow(row)"
                    >
                      ↗
                    </button>
                    @if (row.side === 'work' && row.file.kind !== 'conflicted') {
                      <button
                        type="button"
                        class="tool"
                        data-testid="git-discard"
                        [disabled]="acting()"
                        [title]="t('changes.discard')"
                        (click)="discard(row)"
                      >
                        <app-icon name="undo-2" [size]="12" />
                      </button>
                    }
                  </div>
                  @if (diff()?.key === row.key) {
                    <div class="diff" data-testid="git-diff">
                      @for (line of diff()!.lines; track $index) {
                        <div class="dl" [class]="'dl ' + line.kind">{{ line.text }}</div>
                      } @empty {
                        <p class="note">{{ t('changes.noTextDiff') }}</p>
                      }
                      @if (diff()!.truncated) {
                        <p class="note">{{ t('changes.diffCut') }}</p>
                      }
                      <button type="button" (click)="openRow(row)">
                        {{ row.side === 'untracked' ? t('changes.openFile') : t('changes.openInPreview') }} ↗
                      </button>
                    </div>
                  }
                }
              </div>
            } @empty {
              <p class="note" data-testid="git-clean">{{ t('clean') }}</p>
            }
            <form class="commit" (submit)="$event.preventDefault(); commitNow(false)">
              <textarea
                data-testid="git-message"
                [attr.aria-label]="t('changes.message')"
                [placeholder]="t('changes.message')"
                [value]="message()"
                (input)="message.set($any($event.target).value)"
              ></textarea>
              <div class="commit-row">
                <button type="submit" data-testid="git-commit" [disabled]="!canCommit()">
                  {{ t('changes.commit') }} ({{ status.staged }})
                </button>
                <button
                  type="button"
                  data-testid="git-commit-more"
                  [attr.aria-label]="t('changes.moreCommit')"
                  [attr.aria-expanded]="menuOpen()"
                  (click)="menuOpen.set(!menuOpen())"
                >
                  <app-icon name="chevron-down" [size]="12" />
                </button>
                @if (menuOpen()) {
                  <div class="menu" role="menu" (keydown.escape)="menuOpen.set(false)">
                    <button
                      type="button"
                      role="menuitem"
                      data-testid="git-commit-push"
                      [disabled]="!canCommit()"
                      (click)="commitNow(true)"
                    >
                      {{ t('changes.commitPush') }}
                    </button>
                    <button
                      type="button"
                      role="menuitem"
                      data-testid="git-amend"
                      [disabled]="acting() || status.unborn"
                      [title]="t('changes.amendTitle')"
                      (click)="amend()"
                    >
                      {{ t('changes.amend') }}
                    </button>
                  </div>
                }
              </div>
            </form>
          </section>
        }
        @case ('branches') {
          <section class="branches" data-testid="git-branches">
            <h3>{{ t('branches.local') }} · {{ locals().length }}</h3>
            @for (branch of locals(); track branch.name) {
              <div
                class="row"
                data-testid="git-branch-row"
                [attr.data-git-branch]="branch.name"
                tabindex="0"
                [attr.title]="branch.current ? null : t('branches.switchTo', { name: branch.name })"
                (click)="switchTo(branch)"
                (keydown.enter)="switchTo(branch)"
              >
                <span class="name">{{ branch.name }}</span>
                <span class="meta">
                  @if (branch.current) {
                    <app-icon name="check" [size]="12" /> {{ t('branches.current') }}
                  } @else if (branch.gone) {
                    {{ t('branches.gone') }}
                  } @else if (branch.ahead > 0 || branch.behind > 0) {
                    @if (branch.ahead > 0) {
                      ↑{{ branch.ahead }}
                    }
                    @if (branch.behind > 0) {
                      ↓{{ branch.behind }}
                    }
                  } @else {
                    {{ age(ageOfTime(branch.date, now())) }}
                  }
                </span>
                @if (!branch.current) {
                  <button
                    type="button"
                    class="tool"
                    data-testid="git-branch-delete"
                    [disabled]="acting()"
                    [title]="t('branches.delete')"
                    (click)="$event.stopPropagation(); deleteBranch(branch)"
                  >
                    <app-icon name="x" [size]="12" />
                  </button>
                }
              </div>
            }
            @if (remotes().length > 0) {
              <h3>{{ t('branches.remote') }} · {{ remotes().length }}</h3>
              @for (branch of remotes(); track branch.name) {
                <div
                  class="row"
                  data-testid="git-branch-row"
                  [attr.data-git-branch]="branch.name"
                  tabindex="0"
                  (click)="switchTo(branch)"
                  (keydown.enter)="switchTo(branch)"
                >
                  <span class="name">{{ branch.name }}</span><span class="meta">{{
                    age(ageOfTime(branch.date, now()))
                  }}</span>
                </div>
              }
            }
            <form class="create" (submit)="$event.preventDefault(); createBranch()">
              <input
                data-testid="git-new-branch"
                [placeholder]="t('branches.newPlaceholder')"
                [attr.aria-label]="t('branches.newLabel')"
                [value]="newBranch()"
                (input)="newBranch.set($any($event.target).value)"
              />
              <button type="submit" data-testid="git-create-branch" [disabled]="acting() || newBranch().trim() === ''">
                {{ t('branches.create') }}
              </button>
            </form>
          </section>
        }
        @case ('log') {
          <section class="log" data-testid="git-log">
            @for (commit of commits(); track commit.hash; let first = $first) {
              <div
                class="row commit"
                data-testid="git-commit-row"
                [attr.data-git-hash]="commit.hash"
                [class.selected]="selected() === commit.hash"
                (click)="select(commit)"
              >
                <span class="rail" [class.head]="first" [class.local]="commit.local"></span>
                <span class="subject">{{ commit.subject }}</span>
                <span class="meta"
                  >{{ commit.short }}
                  @if (commit.refs !== '') {
                    · {{ commit.refs }}
                  }
                  @if (commit.local) {
                    · {{ t('log.notPushed') }}
                  }
                  · {{ age(ageOfTime(commit.date, now())) }}</span
                >
              </div>
              @if (selected() === commit.hash && detail(); as detail) {
                <div class="detail" data-testid="git-commit-detail">
                  <p>{{ detail.author }} · {{ detail.files.length }}</p>
                  @if (body(detail) !== '') {
                    <pre>{{ body(detail) }}</pre>
                  }
                  @for (file of detail.files; track file.path) {
                    <div class="file">
                      {{ file.path }}
                      @if (file.lines.binary) {
                        {{ t('changes.binary') }}
                      } @else {
                        +{{ file.lines.added }} −{{ file.lines.removed }}
                      }
                    </div>
                  }
                </div>
              }
            } @empty {
              <p class="note">{{ t('log.none') }}</p>
            }
            @if (moreCommits()) {
              <button type="button" data-testid="git-older" [disabled]="busy()" (click)="older()">
                {{ t('log.older') }}
              </button>
            }
          </section>
        }
      }
    } @else {
      <p class="note" data-testid="git-panel-empty">{{ emptyText() }}</p>
      @if (emptyHint(); as hint) {
        <p class="note">{{ watcher()?.source() }}</p>
        <p class="note">{{ hint }}</p>
      }
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
      min-width: 0;
      overflow: auto;
      font-size: 12px;
    }
    .head {
      display: grid;
      gap: 4px;
      padding: 6px 8px;
      border-bottom: 1px solid var(--border);
    }
    .head[aria-busy='true'] {
      opacity: 0.8;
    }
    .branch,
    .views button,
    .sync button,
    .group-head button,
    .row .tool,
    .commit button,
    .create button,
    .log > button {
      border: 1px solid var(--border);
      border-radius: 4px;
      background: transparent;
      color: inherit;
      font: inherit;
      cursor: pointer;
    }
    .sync {
      display: flex;
      gap: 4px;
    }
    .sync .hot {
      border-color: var(--accent);
      color: var(--accent);
    }
    .upstream {
      margin: 0;
      color: var(--text-muted);
    }
    .views {
      display: flex;
      gap: 4px;
    }
    .views [aria-selected='true'] {
      border-color: var(--accent);
    }
    .group-head {
      display: flex;
      justify-content: space-between;
      padding: 4px 8px;
      color: var(--text-muted);
    }
    .row {
      display: flex;
      align-items: center;
      gap: 6px;
      padding: 2px 8px;
    }
    .row .name {
      flex: 1;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
      border: 0;
      background: none;
      color: inherit;
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .folder,
    .meta {
      color: var(--text-muted);
    }
    .letter {
      width: 1ch;
      font-family: var(--font-mono, monospace);
    }
    .add {
      color: var(--success, green);
    }
    .del {
      color: var(--danger, red);
    }
    .diff {
      margin: 0 8px 4px;
      font-family: var(--font-mono, monospace);
      white-space: pre;
      overflow: auto;
    }
    .dl.hunk {
      color: var(--text-muted);
    }
    .dl.add {
      color: var(--success, green);
    }
    .dl.del {
      color: var(--danger, red);
    }
    .note {
      margin: 8px;
      color: var(--text-muted);
    }
    .commit,
    .create {
      display: grid;
      gap: 4px;
      padding: 8px;
    }
    .commit textarea {
      min-height: 48px;
      resize: vertical;
      font: inherit;
    }
    .commit-row {
      position: relative;
      display: flex;
      gap: 4px;
    }
    .menu {
      position: absolute;
      top: 100%;
      left: 0;
      z-index: 3;
      display: grid;
      background: var(--surface, Canvas);
      border: 1px solid var(--border);
    }
    .commit.selected,
    .row.selected {
      background: var(--surface-2, var(--border));
    }
    .rail {
      width: 8px;
      height: 8px;
      border-radius: 50%;
      border: 1px solid var(--text-muted);
    }
    .rail.head {
      background: var(--accent);
    }
    .rail.local {
      border-color: var(--accent);
    }
    .subject {
      flex: 1;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    h3 {
      margin: 6px 8px 2px;
      font-size: 11px;
      color: var(--text-muted);
    }
  `,
})
export class GitPanel {
  readonly #texts = addGitTexts();
  readonly session = input.required<TabSession>();
  readonly #i18n = inject(I18nService);
  readonly #toasts = inject(ToastCenter);
  readonly #dialogs = inject(DialogService);

  protected readonly ageOfSeconds = ageOfSeconds;
  protected readonly ageOfTime = ageOfTime;
  protected readonly split = splitPath;

  readonly view = signal<GitPanelView>('changes');
  readonly working = signal(0);
  readonly diff = signal<OpenDiff | null>(null);
  readonly branchList = signal<readonly GitBranch[]>([]);
  readonly commits = signal<readonly GitLogCommit[]>([]);
  readonly moreCommits = signal(false);
  readonly selected = signal<string | null>(null);
  readonly detail = signal<GitCommitDetail | null>(null);
  readonly message = signal('');
  readonly menuOpen = signal(false);
  readonly newBranch = signal('');
  readonly remoteMoved = signal(0);
  /** Boxes shown against the status while their action runs; a failure gives the status's state back. */
  readonly #ticked = signal<ReadonlyMap<string, boolean>>(new Map());
  readonly #kept = signal<GitStatus | null>(null);
  #branchesPrint = '';
  #logPrint = '';
  #logGeneration = 0;

  readonly watcher = computed(() => this.session().service(GitWatcher));
  readonly acting = computed(() => this.watcher()?.acting() != null);
  /** Once shown, a status stays while the watcher's is empty (an empty answer closes the panel anyway). */
  readonly shown = computed(() => this.watcher()?.status() ?? this.#kept());
  readonly busy = computed(() => this.working() > 0 || this.acting() || this.watcher()?.loading() === true);
  readonly groups = computed<FileGroup[]>(() => fileGroups(this.shown()?.files ?? []));
  readonly publishable = computed(() => canPublish(this.shown(), DETACHED));
  readonly locals = computed(() => this.branchList().filter((branch) => !branch.remote));
  readonly remotes = computed(() => this.branchList().filter((branch) => branch.remote));
  readonly canCommit = computed(
    () => !this.acting() && (this.shown()?.staged ?? 0) > 0 && this.message().trim() !== '',
  );
  readonly now = signal(Date.now());
  readonly #print = computed(() => fingerprint(this.shown(), this.remoteMoved()));

  constructor() {
    effect(() => {
      const status = this.watcher()?.status() ?? null;
      if (status) untracked(() => this.#kept.set(status));
    });
    // Another repository: nothing of the last one stays.
    let root: string | null = null;
    effect(() => {
      const next = this.shown()?.root ?? null;
      if (next === root) return;
      root = next;
      untracked(() => {
        this.diff.set(null);
        this.branchList.set([]);
        this.commits.set([]);
        this.moreCommits.set(false);
        this.selected.set(null);
        this.detail.set(null);
        this.#branchesPrint = '';
        this.#logPrint = '';
        this.#logGeneration++;
      });
    });
    effect(() => {
      const view = this.view();
      const print = this.#print();
      if (print === '') return;
      untracked(() => {
        this.now.set(Date.now());
        if (view === 'branches' && print !== this.#branchesPrint) void this.#loadBranches(print);
        if (view === 'log' && print !== this.#logPrint) void this.#loadLog(print);
      });
    });
  }

  protected t(key: string, params?: Record<string, unknown>): string {
    return this.#i18n.t(`git.${key}`, params);
  }

  protected age(age: Age): string {
    return this.t(`ages.${age.key}`, { n: age.n });
  }

  protected readonly emptyText = computed(() => {
    const watcher = this.watcher();
    if (!watcher?.ssh()) return this.t('panel.needSsh');
    if (watcher.absent()) return this.t('panel.absent');
    if (watcher.loading()) return this.t('panel.loading');
    return this.t('panel.noRepo');
  });

  protected readonly emptyHint = computed(() => {
    const watcher = this.watcher();
    if (!watcher?.ssh() || watcher.absent() || watcher.loading()) return null;
    return this.t(watcher.followsShell() ? 'panel.followsShell' : 'panel.followsExplorer');
  });

  protected checked(row: FileRow): boolean {
    return this.#ticked().get(row.key) ?? row.side === 'index';
  }

  async toggle(row: FileRow, event?: Event): Promise<void> {
    const box = event?.target instanceof HTMLInputElement ? event.target : null;
    const staging = row.side !== 'index';
    this.#ticked.update((map) => new Map(map).set(row.key, staging));
    const ok = await this.#act(
      staging ? { kind: 'stage', paths: [row.file.path] } : { kind: 'unstage', paths: rowPaths(row) },
    );
    this.#ticked.update((map) => {
      const next = new Map(map);
      next.delete(row.key);
      return next;
    });
    if (!ok && box) box.checked = !staging;
  }

  async actOnGroup(group: FileGroup): Promise<void> {
    const action = groupAction(group);
    if (action) await this.#act(action);
  }

  async discard(row: FileRow): Promise<void> {
    const name = splitPath(row.file.path).name;
    const confirmed = await this.#dialogs.confirm({
      title: this.t('changes.discardTitle', { name }),
      message: this.t('changes.discardMessage'),
      confirmLabel: this.t('changes.discard'),
      danger: true,
    });
    if (confirmed) await this.#act({ kind: 'discard', paths: [row.file.path] });
  }

  async toggleDiff(row: FileRow): Promise<void> {
    if (row.folder) return;
    if (this.diff()?.key === row.key) {
      this.diff.set(null);
      return;
    }
    const answer = await this.#read(() => this.watcher()?.diff(row.file.path, row.side) ?? Promise.resolve(null));
    if (answer) this.diff.set({ key: row.key, lines: diffLines(answer.text), truncated: answer.truncated });
  }

  openRow(row: FileRow): void {
    const status = this.shown();
    const docs = this.session().service(PreviewDocs);
    if (!status || !docs) return;
    const full = `${status.root.replace(/\/$/, '')}/${row.file.path}`;
    docs.openFile(full, splitPath(row.file.path).name);
    if (row.side !== 'untracked') docs.askHeadDiff(full);
  }

  async commitNow(push: boolean): Promise<void> {
    if (!this.canCommit()) return;
    this.menuOpen.set(false);
    const ok = await this.#act({ kind: 'commit', message: this.message(), amend: false });
    if (!ok) return;
    this.message.set('');
    if (push) await this.sync('push');
  }

  async amend(): Promise<void> {
    this.menuOpen.set(false);
    if (await this.#act({ kind: 'commit', message: this.message(), amend: true })) this.message.set('');
  }

  async sync(kind: 'push' | 'pull' | 'fetch'): Promise<void> {
    if (await this.#act({ kind })) this.remoteMoved.update((n) => n + 1);
  }

  async switchTo(branch: GitBranch): Promise<void> {
    if (this.acting()) return;
    const action = switchFor(branch, this.branchList());
    if (action) await this.#act(action);
  }

  async deleteBranch(branch: GitBranch): Promise<void> {
    const confirmed = await this.#dialogs.confirm({
      title: this.t('branches.deleteTitle', { name: branch.name }),
      message: this.t('branches.deleteMessage'),
      confirmLabel: this.t('branches.deleteButton'),
      danger: true,
    });
    if (confirmed) await this.#act({ kind: 'deleteBranch', name: branch.name });
  }

  async createBranch(): Promise<void> {
    const name = this.newBranch().trim();
    if (name === '' || this.acting()) return;
    if (await this.#act({ kind: 'createBranch', name })) this.newBranch.set('');
  }

  async select(commit: GitLogCommit): Promise<void> {
    if (this.selected() === commit.hash) {
      this.selected.set(null);
      this.detail.set(null);
      return;
    }
    this.selected.set(commit.hash);
    this.detail.set(null);
    const detail = await this.#read(() => this.watcher()?.commit(commit.hash) ?? Promise.resolve(null));
    if (detail && this.selected() === commit.hash) this.detail.set(detail);
  }

  async older(): Promise<void> {
    const generation = this.#logGeneration;
    const page = await this.#read(() => this.watcher()!.log(this.commits().length));
    if (!page || generation !== this.#logGeneration) return;
    this.commits.update((commits) => [...commits, ...page.commits]);
    this.moreCommits.set(page.more);
  }

  protected body(detail: GitCommitDetail): string {
    const cut = detail.message.indexOf('\n');
    return cut < 0 ? '' : detail.message.slice(cut + 1).trim();
  }

  async #loadBranches(print: string): Promise<void> {
    this.#branchesPrint = print;
    const list = await this.#read(() => this.watcher()!.branches());
    if (list && this.#print() === print) this.branchList.set(list);
  }

  async #loadLog(print: string): Promise<void> {
    this.#logPrint = print;
    const generation = ++this.#logGeneration;
    const page = await this.#read(() => this.watcher()!.log(0));
    if (!page || generation !== this.#logGeneration) return;
    this.commits.set(page.commits);
    this.moreCommits.set(page.more);
    const selected = this.selected();
    if (selected !== null && !page.commits.some((commit) => commit.hash === selected)) {
      this.selected.set(null);
      this.detail.set(null);
    }
  }

  async #act(action: Parameters<GitWatcher['act']>[0]): Promise<boolean> {
    return (await this.watcher()?.act(action)) ?? false;
  }

  /** A read counted as work; its failure is toasted and null comes back. */
  async #read<T>(read: () => Promise<T>): Promise<T | null> {
    this.working.update((n) => n + 1);
    try {
      return await read();
    } catch (error) {
      this.#toasts.error(this.#i18n.errorText(error));
      return null;
    } finally {
      this.working.update((n) => n - 1);
    }
  }
}
