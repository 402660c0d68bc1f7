// The deck: the scripts of the root as cards ("touches"), grouped by category, each with its schedule and actions.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { PANEL_STYLES } from './panel-styles';
import { ROOT_GROUP } from './categories';
import type { Script } from './script-list';
import { TornelPageState } from './tornel-page-state';

@Component({
  selector: 'app-tornel-deck',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'data-testid': 'tornel-deck' },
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
      @if (state.filter().trim() !== '') {
        <span class="count">{{
          state.t('page.filterCount', { shown: shownCount(), total: state.scripts().length })
        }}</span>
      }
    </div>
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
    } @else if (state.scripts().length === 0) {
      <p class="empty">{{ state.t('page.empty', { root: state.root() }) }}</p>
    } @else if (shownCount() === 0) {
      <p class="empty">{{ state.t('page.noMatch') }}</p>
    } @else {
      @for (group of state.groups(); track group.folder) {
        <section class="group" [attr.data-folder]="group.folder">
          @if (state.groups().length > 1) {
            <h3>
              {{ group.folder === root ? state.t('page.uncategorised') : group.folder }} · {{ group.scripts.length }}
            </h3>
          }
          @if (group.scripts.length === 0) {
            <p class="empty">{{ state.t('page.categoryEmpty') }}</p>
          }
          <div class="cards">
            @for (script of group.scripts; track script.path) {
              <article class="card" data-testid="tornel-card" [attr.data-path]="script.path">
                <header>
                  @if (state.running().has(script.path)) {
                    <span class="spin" aria-hidden="true"></span>
                  }
                  <strong class="name">{{ script.name }}</strong>
                </header>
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
                    }
                    <button
                      type="button"
                      data-testid="tornel-schedule"
                      [attr.title]="state.t('card.taskSettings')"
                      (click)="state.schedule(script)"
                    >
                      {{ state.cardTask(script.path) ? state.t('card.taskSettings') : state.t('card.schedule') }}
                    </button>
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
                    <button type="button" data-testid="tornel-show-log" (click)="state.showLog(script.path)">
                      {{ state.t('card.showLog') }}
                    </button>
                  }
                </div>
              </article>
            }
          </div>
        </section>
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
      .actions {
        display: flex;
        flex-wrap: wrap;
        gap: 4px;
      }
      .actions button {
        font-size: 11px;
      }
    `,
  ],
})
export class TornelDeck {
  protected readonly state = inject(TornelPageState);
  protected readonly root = ROOT_GROUP;

  protected shownCount(): number {
    return this.state.groups().reduce((sum, group) => sum + group.scripts.length, 0);
  }

  protected runTitle(script: Script): string {
    return this.state.canExecute()
      ? this.state.t('card.runTitle', { name: script.name })
      : this.state.t('card.openFtp', { name: script.name });
  }
}
