// The server panel: whether cron will run the tasks here, the clock drift, what the written lines rely on, and every
// crontab line with its last run and its actions.
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { PANEL_STYLES } from './panel-styles';
import type { TextParams } from '../core/i18n/dictionary';
import { TornelCrontab } from './tornel-crontab';
import { TornelPageState } from './tornel-page-state';
import { TornelWatch } from './tornel-watch';
import { cronState, rowTrace } from './server-view';
import { trendPoints } from './system-measures';

const fileName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);

@Component({
  selector: 'app-tornel-server-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'data-testid': 'tornel-server' },
  template: `
    @if (!state.session()) {
      <p class="muted">{{ state.t('page.noSessions') }}</p>
    } @else if (!state.canExecute()) {
      <h3>{{ t('ftpTitle') }}</h3>
      <p class="muted" data-testid="tornel-server-ftp">{{ t('ftpBody') }}</p>
    } @else {
      <section class="machine" data-testid="tornel-machine">
        <div class="head">
          <h3>{{ state.serverLabel() }}</h3>
          @if (envBadge(); as badge) {
            <span class="badge" [attr.data-env]="badge">{{ badge }}</span>
          }
        </div>
        <p class="muted">{{ state.session()!.remote.host() }}</p>
        @if (state.readings(); as readings) {
          @for (m of readings.measures; track m.key) {
            <div class="measure" data-testid="tornel-measure" [attr.data-level]="m.level">
              <span class="label">{{ m.label }}</span>
              <span class="pct">{{ m.pct }} %</span>
              <span class="meter"><i [style.width.%]="m.pct"></i></span>
              <span class="muted">{{ m.detail }}</span>
            </div>
          }
          @if (trend(); as points) {
            <svg class="trend" data-testid="tornel-trend" viewBox="0 0 100 100" preserveAspectRatio="none">
              <polyline [attr.points]="points" />
            </svg>
          }
          <dl class="facts">
            <dt>{{ t('load') }}</dt>
            <dd data-testid="tornel-load">{{ readings.load }}</dd>
            <dt>{{ t('uptime') }}</dt>
            <dd>{{ readings.uptime }}</dd>
          </dl>
        } @else {
          <p class="muted" data-testid="tornel-measuring">{{ t('measuring') }}</p>
        }
      </section>
      <div class="head">
        <h3>{{ t('scheduled') }}</h3>
        <span class="chip" [attr.data-tone]="cron().tone" data-testid="tornel-cron-state">{{ cron().label }}</span>
        <button type="button" data-testid="tornel-check" [attr.title]="t('checkTitle')" (click)="state.diagnose()">
          {{ t('check') }}
        </button>
      </div>
      @if (state.staleCount(); as count) {
        <div class="reason" data-tone="warn" data-testid="tornel-stale">
          <strong>{{ count === 1 ? t('staleOne') : t('staleMany', { count }) }}</strong>
          <p>{{ t('staleWhy') }}</p>
          <button type="button" data-testid="tornel-upgrade" (click)="state.upgradeTasks()">{{ t('upgrade') }}</button>
        </div>
      }
      @if (cron().detail; as detail) {
        <div class="reason" [attr.data-tone]="cron().tone">
          <strong>{{ cron().tone === 'err' ? t('nothingWillRun') : t('toCheck') }}</strong>
          <p>{{ detail }}</p>
        </div>
      }
      @if (drift(); as minutes) {
        <p class="muted">
          {{ minutes > 0 ? t('driftAhead', { min: minutes }) : t('driftBehind', { min: -minutes }) }}
          {{ t('driftWhy') }}
        </p>
      }
      @for (fact of facts(); track fact) {
        <p class="muted">{{ fact }}</p>
      }
      @if (state.cronReadError(); as error) {
        <p class="unreadable" role="alert" data-testid="tornel-cron-unreadable">{{ t('cronUnreadable', { error }) }}</p>
      } @else if (rows().length === 0) {
        <p class="muted">{{ t('noTasks') }}</p>
      }
      <ul class="rows">
        @for (row of rows(); track row.entry.raw) {
          <li
            data-testid="tornel-cron-row"
            [attr.data-raw]="row.entry.raw"
            [class.foreign]="!row.entry.scriptPath"
            [class.paused]="row.entry.paused"
          >
            <div class="line">
              <span class="when">{{ row.entry.human }}</span>
              @if (row.entry.paused) {
                <span class="badge" data-testid="tornel-row-paused">{{ state.t('card.pausedBadge') }}</span>
              }
              @if (row.entry.once !== null) {
                <span class="badge">{{ t('onceBadge') }}</span>
              }
            </div>
            <div class="name" [attr.title]="row.entry.command" data-testid="tornel-row-name">{{ row.name }}</div>
            @if (row.streak > 1) {
              <div class="late">{{ state.t('card.failStreak', { n: row.streak }) }}</div>
            }
            <div class="trace" [class.faint]="row.trace.faint" [class.late]="row.trace.late" [attr.title]="row.title">
              {{ row.trace.text }}
            </div>
            <div class="actions">
              @if (row.entry.scriptPath; as script) {
                <button type="button" data-testid="tornel-row-pause" (click)="state.togglePause(row.entry)">
                  {{ row.entry.paused ? state.t('card.resume') : state.t('card.pause') }}
                </button>
                <button type="button" (click)="state.showLog(script)">{{ state.t('card.showLog') }}</button>
              }
              <button type="button" data-testid="tornel-row-drop" (click)="state.dropOne(row.entry)">
                {{ t('dropOne') }}
              </button>
            </div>
          </li>
        }
      </ul>
    }
  `,
  styles: [
    PANEL_STYLES,
    `
      .unreadable {
        color: var(--danger, #e5484d);
      }
      .machine {
        margin-bottom: 12px;
      }
      .measure {
        display: grid;
        grid-template-columns: 1fr auto;
        gap: 2px 6px;
        margin: 6px 0;
      }
      .measure .meter {
        grid-column: 1 / -1;
        height: 4px;
        border-radius: 2px;
        background: var(--border);
        overflow: hidden;
      }
      .measure .meter i {
        display: block;
        height: 100%;
        background: var(--accent);
      }
      .measure[data-level='warn'] .meter i {
        background: var(--warning, #f5a524);
      }
      .measure[data-level='warn'] .pct {
        color: var(--warning, #f5a524);
      }
      .measure[data-level='crit'] .meter i {
        background: var(--danger, #e5484d);
      }
      .measure[data-level='crit'] .pct {
        color: var(--danger, #e5484d);
      }
      .trend {
        width: 100%;
        height: 32px;
      }
      .trend polyline {
        fill: none;
        stroke: var(--accent);
        stroke-width: 2;
        vector-effect: non-scaling-stroke;
      }
      .facts {
        display: grid;
        grid-template-columns: auto 1fr;
        gap: 2px 8px;
        margin: 4px 0 0;
      }
      .facts dd {
        margin: 0;
      }
      h3 {
        margin: 0;
        font-size: 12px;
      }
      .head {
        display: flex;
        align-items: center;
        gap: 6px;
      }
      .chip {
        padding: 1px 6px;
        border-radius: 8px;
        background: var(--surface-hover);
      }
      .chip[data-tone='ok'] {
        color: var(--success, #30a46c);
      }
      .chip[data-tone='warn'],
      .reason[data-tone='warn'] strong {
        color: var(--warning, #d4a72c);
      }
      .chip[data-tone='err'],
      .reason[data-tone='err'] strong,
      .late {
        color: var(--danger, #e5484d);
      }
      .faint {
        color: var(--text-muted);
      }
      .rows {
        margin: 8px 0 0;
        padding: 0;
        list-style: none;
      }
      .rows li {
        padding: 6px 0;
        border-top: 1px solid var(--border);
      }
      .rows li.foreign .name {
        font-family: var(--font-mono);
        word-break: break-all;
      }
      .badge {
        margin-left: 4px;
        padding: 0 4px;
        border: 1px solid var(--border);
        border-radius: 4px;
      }
      .actions {
        display: flex;
        flex-wrap: wrap;
        gap: 4px;
        margin-top: 2px;
      }
      .actions button {
        font-size: 11px;
      }
    `,
  ],
})
export class TornelServerPanel {
  protected readonly state = inject(TornelPageState);
  readonly #crontab = inject(TornelCrontab);
  readonly #watch = inject(TornelWatch);

  protected t(key: string, params?: TextParams): string {
    return this.state.t(`server.${key}`, params);
  }

  protected readonly trend = computed(() => trendPoints(this.state.trend()));
  protected readonly envBadge = computed(() => {
    const env = this.state.session()?.remote.environment();
    return env === 'prod' ? 'PROD' : env === 'staging' ? 'STAG' : null;
  });
  protected readonly cron = computed(() => cronState(this.#crontab.status(), (key, params) => this.t(key, params)));
  protected readonly drift = computed(() => {
    this.#crontab.status();
    this.state.now();
    return this.#crontab.drift();
  });
  protected readonly facts = computed(() => {
    const status = this.#crontab.status();
    if (!status) return [];
    return [
      ...(this.#crontab.env().loginPath ? [this.t('envPath')] : []),
      ...(status.hasFlock ? [] : [this.t('envNoFlock')]),
    ];
  });
  protected readonly rows = computed(() => {
    const session = this.state.session();
    if (!session) return [];
    const lastRun = this.#watch.lastRunOf(session.id);
    const late = this.#watch.lateOf(session.id);
    const streaks = this.#watch.streaksOf(session.id);
    const now = this.state.now();
    return this.state.cron().map((entry) => {
      const script = entry.scriptPath;
      const trace = rowTrace(
        entry,
        { lastRun: script ? lastRun.get(script) : undefined, late: script ? late.has(script) : false, now },
        (key, params) => this.t(key, params),
      );
      const tracked = script !== undefined && entry.command.includes('.tornel-logs');
      return {
        entry,
        name: script ? fileName(script) : entry.command,
        trace,
        title: tracked ? this.t('nextRun', { when: entry.next }) : entry.command,
        streak: script ? (streaks.get(script) ?? 0) : 0,
      };
    });
  });
}
