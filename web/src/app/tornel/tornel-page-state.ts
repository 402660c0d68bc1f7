// The Tornel page's state and actions, shared by its panels: the focused tab's session and scripts root, the
// listed scripts, the crontab as entries, the console's content and the task dialog. Every crontab change goes
// through `TornelCrontab.write`, a transform of the text just read whole.
import { DestroyRef, Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { DOCUMENT } from '@angular/common';
import { call } from '../core/commands';
import { DialogService } from '../core/dialogs/dialog-service';
import type { TextParams } from '../core/i18n/dictionary';
import { I18nService } from '../core/i18n/i18n.service';
import { ActivityJournal } from '../core/journal/activity-journal';
import { ToastCenter } from '../core/toasts/toast-center';
import { LOG_FOLLOW, type LogFollow } from '../sessions/log-follow';
import { ProfileStore } from '../sessions/profile-store';
import { TabSessions } from '../sessions/tab-sessions';
import { TornelDockLayout } from '../workbench/dock/dock-service';
import { consoleLines, durationText, logText, paint, runText } from './console-text';
import {
  argsFault,
  DEFAULT_CRON_PATH,
  dropCrontabLine,
  isStale,
  logCollision,
  logPathOf,
  parseCrontab,
  setTaskPaused,
  upgradeTasks,
  upsertTask,
  type TaskEntry,
  type TaskVar,
} from './crontab-model';
import { ScriptRuns, type Run } from './script-runs';
import { passStart } from './run-records';
import { cardTrace, stateOfCode, type HistoryRow } from './card-trace';
import { diagnosticLines, type LogFacts } from './server-view';
import { TREND_POINTS, alertOf, readingsOf, type ServerReadings } from './system-measures';
import { filterScripts, groupScripts, listScripts, type Script } from './script-list';
import type { TaskResult } from './task-dialog';
import { TornelCrontab } from './tornel-crontab';
import { TornelWatch, type WatchedSession } from './tornel-watch';

const CLOCK_MS = 1000;
const MEASURE_MS = 10_000;
const fileName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);
const MISSING = /no such file|not found|introuvable/i;

export interface FollowedLog {
  path: string;
  script: string;
  /** The log did not exist when the follow began. */
  missing: boolean;
  /** Then, when the watch last saw the task write it (it may have been removed since). */
  written?: number;
}

export interface DialogFor {
  script: Script;
  entry: TaskEntry | null;
  /** The script's variables when the dialog opened. */
  vars: TaskVar[];
  error: string | null;
  busy: boolean;
}

@Injectable()
export class TornelPageState {
  readonly #tabs = inject(TabSessions);
  readonly #watch = inject(TornelWatch);
  readonly #crontab = inject(TornelCrontab);
  readonly #runs = inject(ScriptRuns);
  readonly #profiles = inject(ProfileStore);
  readonly #dialogs = inject(DialogService);
  readonly #toasts = inject(ToastCenter);
  readonly #journal = inject(ActivityJournal);
  readonly #dock = inject(TornelDockLayout);
  readonly i18n = inject(I18nService);
  #load = 0;
  /** The tab's live tail while it follows the log in `followed`. */
  #following: LogFollow | null = null;

  readonly now = signal(Date.now());
  readonly scripts = signal<Script[]>([]);
  readonly folders = signal<string[]>([]);
  readonly loading = signal(false);
  readonly listError = signal<string | null>(null);
  readonly rootMissing = signal(false);
  readonly filter = signal('');
  readonly selectedRun = signal<string | null>(null);
  readonly diagnostics = signal<string | null>(null);
  readonly followed = signal<FollowedLog | null>(null);
  readonly dialog = signal<DialogFor | null>(null);
  /** The server's last system snapshot, and the first measure's percentages (memory), oldest first. */
  readonly readings = signal<ServerReadings | null>(null);
  readonly trend = signal<number[]>([]);
  /** The highest critical measure, which the deck and the Runs panel point out. */
  readonly alert = computed(() => alertOf(this.readings()?.measures ?? []));
  #measureLoad = 0;

  /** The focused tab's session while it is settled. */
  readonly session = computed<WatchedSession | null>(() => {
    const tab = this.#tabs.focused();
    const remote = tab?.remote();
    if (!tab || !remote || !remote.settled() || remote.connectionId() === null) return null;
    return { id: tab.id, remote };
  });
  readonly canExecute = computed(() => this.session()?.remote.can.cron === true);
  readonly canWrite = computed(() => {
    const session = this.session();
    return session !== null && session.remote.protection() !== 'readonly';
  });
  readonly root = computed(() => {
    const session = this.session();
    return session ? this.#watch.rootOf(session) : '';
  });
  readonly cron = computed<TaskEntry[]>(() => {
    const session = this.session();
    if (!session || !this.canExecute()) return [];
    return parseCrontab(
      this.#watch.crontabOf(session),
      this.root(),
      this.now(),
      this.#crontab.offsetMinutes(),
      this.i18n.lang(),
    );
  });
  /** Why the crontab could not be read, or null: its rows are then the last read, or none. */
  readonly cronReadError = computed(() => {
    const session = this.session();
    return session && this.canExecute() ? this.#watch.crontabErrorOf(session.id) : null;
  });
  readonly groups = computed(() => {
    const profileId = this.session()?.remote.profileId() ?? null;
    const order = profileId ? this.#profiles.scriptOrderOf(profileId) : [];
    const rows = profileId ? this.#profiles.scriptRowOrderOf(profileId) : [];
    return groupScripts(filterScripts(this.scripts(), this.filter()), this.folders(), order, rows);
  });
  readonly running = computed(() => {
    const session = this.session();
    this.#runs.runs();
    return session ? this.#runs.running(session.id) : new Set<string>();
  });
  readonly sessionRuns = computed<Run[]>(() => {
    const session = this.session();
    return session ? this.#runs.runs().filter((run) => run.sessionId === session.id) : [];
  });
  /** Hand runs and the passes the watch read, newest first. */
  readonly history = computed<HistoryRow[]>(() => {
    const session = this.session();
    if (!session) return [];
    const manual: HistoryRow[] = this.sessionRuns()
      .filter((run) => run.code !== undefined)
      .map((run) => ({
        id: run.id,
        scriptPath: run.scriptPath,
        name: run.name,
        at: run.startedAt,
        duration: durationText((run.endedAt ?? run.startedAt) - run.startedAt),
        state: stateOfCode(run.code!, run.cancelled),
        code: run.code!,
        auto: false,
        rehearsal: run.rehearsal,
        scriptMtime: run.scriptMtime,
      }));
    const passes: HistoryRow[] = this.#watch.passes
      .filter((pass) => pass.sessionId === session.id)
      .map((pass) => ({
        id: pass.id,
        scriptPath: pass.scriptPath,
        name: pass.name,
        at: passStart(pass),
        duration: pass.dur === undefined ? '—' : durationText(pass.dur * 1000),
        state: stateOfCode(pass.code),
        code: pass.code,
        auto: true,
        rehearsal: false,
      }));
    return [...manual, ...passes].sort((a, b) => b.at - a.at);
  });

  /** The console's text: the diagnostic first, then a followed log, then the chosen (or newest) run. */
  readonly consoleText = computed<{ id: string; text: string }>(() => {
    if (!this.canExecute()) return { id: 'ftp', text: '' };
    const diagnostics = this.diagnostics();
    if (diagnostics !== null) return { id: 'diagnostics', text: diagnostics };
    const log = this.followed();
    if (log) {
      const id = `log:${log.path}`;
      if (log.missing) return { id, text: paint('dim', this.t('out.logNone')) + '\r\n' };
      const tail = this.#followedTail();
      const error = tail?.error() ?? null;
      if (error !== null) return { id, text: paint('red', error) + '\r\n' };
      const lines = tail?.lines().map((line) => line.text) ?? [];
      return { id, text: logText(lines, this.t('out.logEmpty')) };
    }
    const runs = this.sessionRuns();
    const run = runs.find((r) => r.id === this.selectedRun()) ?? runs[0];
    if (!run) return { id: 'none', text: '' };
    return { id: run.id, text: runText(run, { rehearsalPath: this.#rehearsalPath(run.scriptPath) }) };
  });

  /** The live tail showing the followed log: the tab's, while it still follows that file. */
  readonly #followedTail = computed(() => {
    const log = this.followed();
    this.#followedVersion();
    const tail = this.#following;
    return log && !log.missing && tail && tail.path() === log.path ? tail : null;
  });
  readonly #followedVersion = signal(0);
  /** The followed log's lines are arriving. */
  readonly followLive = computed(() => this.#followedTail()?.running() === true);

  constructor() {
    const document = inject(DOCUMENT);
    const clock = setInterval(() => {
      if (document.visibilityState !== 'hidden') this.now.set(Date.now());
    }, CLOCK_MS);
    const measures = setInterval(() => {
      if (document.visibilityState !== 'hidden') void this.measure();
    }, MEASURE_MS);
    inject(DestroyRef).onDestroy(() => {
      clearInterval(clock);
      clearInterval(measures);
      this.stopFollowing();
    });
    effect(() => {
      const session = this.session();
      const root = this.root();
      untracked(() => {
        this.stopFollowing();
        this.diagnostics.set(null);
        this.#measureLoad++;
        this.readings.set(null);
        this.trend.set([]);
        void this.reload(session, root);
        void this.measure(session);
      });
    });
    // A log missing when its follow began is followed once the watch sees the task write it.
    effect(() => {
      const session = this.session();
      const log = this.followed();
      if (!session || !log?.missing) return;
      const written = this.#watch.lastRunOf(session.id).get(log.script);
      if (written !== undefined && written !== log.written) untracked(() => void this.showLog(log.script));
    });
    // The tab's tail follows one file: once it follows another (from the explorer), this follow has ended.
    effect(() => {
      const log = this.followed();
      this.#followedVersion();
      const tail = this.#following;
      if (log && !log.missing && tail && tail.path() !== log.path) untracked(() => this.stopFollowing());
    });
  }

  t(key: string, params?: TextParams): string {
    return this.i18n.t(`tornel.${key}`, params);
  }

  /** The card's trace from the script's rows. */
  traceOf(path: string) {
    return cardTrace(this.history().filter((row) => row.scriptPath === path));
  }

  cronOf(path: string): TaskEntry | null {
    return this.cron().find((entry) => entry.scriptPath === path) ?? null;
  }

  /** The card's task: the script's last line in crontab order. */
  cardTask(path: string): TaskEntry | null {
    const own = this.cron().filter((entry) => entry.scriptPath === path);
    return own[own.length - 1] ?? null;
  }

  varsFor(path: string): TaskVar[] {
    const profileId = this.session()?.remote.profileId() ?? null;
    const stored = profileId ? this.#profiles.scriptVarsOf(profileId, path) : [];
    return stored.length > 0 ? stored.map((v) => ({ name: v.name, value: v.value })) : (this.cronOf(path)?.vars ?? []);
  }

  async reload(session = this.session(), root = this.root()): Promise<void> {
    const load = ++this.#load;
    if (!session || root === '') {
      this.scripts.set([]);
      this.folders.set([]);
      return;
    }
    this.loading.set(true);
    this.listError.set(null);
    this.rootMissing.set(false);
    const connectionId = session.remote.connectionId()!;
    try {
      const listing = await listScripts(root, (path) => session.remote.fs().list(connectionId, path));
      if (load !== this.#load) return;
      this.scripts.set(listing.scripts);
      this.folders.set(listing.folders);
    } catch (error) {
      if (load !== this.#load) return;
      this.scripts.set([]);
      this.folders.set([]);
      const text = this.i18n.errorText(error);
      if (MISSING.test(text)) this.rootMissing.set(true);
      else this.listError.set(text);
    } finally {
      if (load === this.#load) this.loading.set(false);
    }
    await this.#crontab.reload(session).catch(() => undefined);
  }

  /** Takes a system snapshot of the server; a failure keeps the last one. */
  async measure(session = this.session()): Promise<void> {
    if (!session || !session.remote.can.systemStats) return;
    const load = ++this.#measureLoad;
    try {
      const stats = await session.remote.fs().systemStats(session.remote.connectionId()!);
      if (load !== this.#measureLoad) return;
      const readings = readingsOf(stats, {
        memory: this.t('server.memory'),
        free: this.t('server.free', { size: '{size}' }),
        units: this.t('server.units').split(' '),
      });
      this.readings.set(readings);
      const first = readings.measures[0];
      if (first) this.trend.update((trend) => [...trend, first.pct].slice(-TREND_POINTS));
    } catch {
      // Measures are a glance: a failed one shows nothing new.
    }
  }

  /** The server as the panel names it: its profile's name, else its host. */
  serverLabel(): string {
    const session = this.session();
    return session ? this.#serverName(session) : '';
  }

  /** A read-only profile refuses every change made from the page, before anything is sent. */
  refuseReadOnly(): boolean {
    if (this.canWrite()) return false;
    this.#toasts.error(this.t('page.readOnly'));
    return true;
  }

  #rehearsalPath(script: string): string {
    const login = this.#crontab.env().loginPath;
    return this.cronOf(script) && login ? login : DEFAULT_CRON_PATH;
  }

  // Runs.

  async run(script: Script, options: { rehearse?: boolean; withArgs?: boolean } = {}): Promise<void> {
    const session = this.session();
    if (!session) return;
    if (!this.canExecute()) {
      this.#toasts.error(this.t('page.noExecFtp'));
      return;
    }
    if (this.running().has(script.path)) return;
    if (!script.executable) {
      const yes = await this.#dialogs.confirm({
        title: this.t('page.notExecTitle', { name: script.name }),
        message: this.t('page.notExecWhy', { path: script.path }),
        confirmLabel: this.t('page.makeExecutable'),
      });
      if (!yes) return;
      try {
        await session.remote.chmod(script.path, '755', false);
      } catch (error) {
        this.#toasts.error(this.i18n.errorText(error));
        return;
      }
      void this.reload();
    }
    if (session.remote.environment() === 'prod') {
      const yes = await this.#dialogs.confirm({
        title: this.t('page.prodTitle', { name: script.name }),
        message: this.t('page.prodWhy', { server: this.#serverName(session) }),
        confirmLabel: this.t('page.launch'),
        danger: true,
      });
      if (!yes) return;
    }
    let args = '';
    if (options.withArgs) {
      const typed = await this.#askArgs(script);
      if (typed === null) return;
      args = typed;
    }
    const rehearse = options.rehearse === true;
    const task = this.cronOf(script.path);
    const id = await this.#runs.start(session, script.path, this.root(), args, {
      rehearse,
      cronPath: rehearse && task ? (this.#crontab.env().loginPath ?? null) : null,
      cronVars: this.varsFor(script.path),
    });
    if (id === null) return;
    this.stopFollowing();
    this.diagnostics.set(null);
    this.selectedRun.set(id);
    this.#dock.openPanel('tornelOutput');
  }

  /** The arguments of a run; a quote never closed is asked again with its reason, as the shell would fail. */
  async #askArgs(script: Script): Promise<string | null> {
    let message = this.t('task.argsHint');
    let value = '';
    for (;;) {
      const typed = await this.#dialogs.prompt({
        title: this.t('page.runWithArgsTitle', { name: script.name }),
        message,
        confirmLabel: this.t('page.launch'),
        placeholder: '--env staging',
        value,
      });
      if (typed === null || argsFault(typed) !== 'quote') return typed;
      message = this.t('line.quote');
      value = typed;
    }
  }

  stop(script: string): void {
    const session = this.session();
    if (session) void this.#runs.stop(session.id, script);
  }

  showRun(id: string): void {
    this.stopFollowing();
    this.diagnostics.set(null);
    this.selectedRun.set(id);
  }

  resize(cols: number, rows: number): void {
    const id = this.consoleText().id;
    const run = this.sessionRuns().find((r) => r.id === id);
    if (run && run.code === undefined) void call('script_resize', { runId: id, cols, rows }).catch(() => undefined);
  }

  #serverName(session: WatchedSession): string {
    return this.#profiles.find(session.remote.profileId())?.name || session.remote.host();
  }

  // Logs and the diagnostic.

  /** Follows the script's log in the tab's live tail, or says there is none yet. */
  async showLog(script: string): Promise<void> {
    const session = this.session();
    if (!session) return;
    this.stopFollowing();
    this.diagnostics.set(null);
    const path = logPathOf(this.root(), script);
    const log: FollowedLog = { path, script, missing: false };
    this.followed.set(log);
    this.#dock.openPanel('tornelOutput');
    const stat = await session.remote
      .fs()
      .stat(session.remote.connectionId()!, path)
      .catch(() => null);
    if (this.followed() !== log) return;
    if (!stat?.exists) {
      this.followed.set({ ...log, missing: true, written: this.#watch.lastRunOf(session.id).get(script) });
      return;
    }
    const tail =
      this.#tabs
        .sessions()
        .find((tab) => tab.id === session.id)
        ?.service(LOG_FOLLOW) ?? null;
    if (!tail) return;
    this.#following = tail;
    this.#followedVersion.update((n) => n + 1);
    await tail.open(path);
  }

  /** Ends the follow and the tail that carried it. */
  stopFollowing(): void {
    const log = this.followed();
    const tail = this.#following;
    this.#following = null;
    this.#followedVersion.update((n) => n + 1);
    if (log && tail && tail.path() === log.path) tail.close();
    this.followed.set(null);
  }

  async diagnose(): Promise<void> {
    const session = this.session();
    if (!session || !this.canExecute()) return;
    const root = this.root();
    await this.#crontab.reload(session).catch(() => undefined);
    const entries = this.cron();
    const connectionId = session.remote.connectionId()!;
    const logs = new Map<string, LogFacts>();
    for (const entry of entries) {
      if (!entry.scriptPath || !entry.command.includes('.tornel-logs')) continue;
      const path = logPathOf(root, entry.scriptPath);
      try {
        const stat = await session.remote.fs().stat(connectionId, path);
        if (!stat.exists) {
          logs.set(path, { exists: false });
          continue;
        }
        const tail = await call('cron_tail', { connectionId, path, lines: 6 });
        logs.set(path, { exists: true, mtime: stat.mtime, size: stat.size, tail });
      } catch (error) {
        logs.set(path, { exists: true, error: this.i18n.errorText(error) });
      }
    }
    const lines = diagnosticLines(this.#crontab.status(), root, this.#watch.crontabOf(session), entries, logs);
    this.stopFollowing();
    this.diagnostics.set(consoleLines(lines));
    this.#dock.openPanel('tornelOutput');
  }

  // Tasks.

  schedule(script: Script): void {
    if (!this.canExecute()) return;
    this.dialog.set({
      script,
      entry: this.cronOf(script.path),
      vars: this.varsFor(script.path),
      error: null,
      busy: false,
    });
  }

  closeDialog(): void {
    this.dialog.set(null);
  }

  async confirmSchedule(result: TaskResult): Promise<void> {
    const open = this.dialog();
    const session = this.session();
    if (!open || !session || this.refuseReadOnly()) return;
    const root = this.root();
    const oldPath = open.script.path;
    const path = result.path;
    const moved = path !== oldPath;
    const hadTask = this.cronOf(oldPath) ?? this.cronOf(path);
    const expression = result.schedule ? result.expression : (hadTask?.expression ?? null);
    const writes = expression !== null && (result.schedule || hadTask !== null);
    // Checked at each scheduling, against every listed script and every task, however they were made.
    const shared = writes ? this.#logSharedWith(path, oldPath) : null;
    if (shared !== null) {
      this.dialog.set({ ...open, busy: false, error: this.t('task.logShared', { path: shared }) });
      return;
    }
    this.dialog.set({ ...open, busy: true, error: null });
    try {
      if (moved) {
        await session.remote.renameEntry(oldPath, path);
        this.#journal.log('rename', 'remote', oldPath, path, true, session.id);
      }
      const profileId = session.remote.profileId();
      if (profileId) await this.#profiles.setScriptVars(profileId, path, result.vars);
      if (writes) {
        await this.ensureFolders(session, logPathOf(root, path));
        await this.#crontab.write(session, (text, env) =>
          upsertTask(text, root, path, expression, oldPath, logPathOf(root, path), {
            ...env,
            args: result.args,
            once: result.once,
            vars: result.vars,
          }),
        );
      }
      this.dialog.set(null);
      if (!result.schedule) {
        this.#toasts.success(this.t('task.settingsSaved'), path);
      } else if (!this.cronOf(path)) {
        this.#toasts.error(this.t('task.notWritten'), path);
      } else {
        const title = result.once !== null ? 'onceScheduled' : moved ? 'movedAndScheduled' : 'scheduledToast';
        this.#toasts.success(this.t(`task.${title}`), `${expression} ${path}`);
      }
      void this.reload();
    } catch (error) {
      // The dialog stays open with what was typed, and says why.
      const current = this.dialog();
      if (current) this.dialog.set({ ...current, busy: false, error: this.#crontab.errorText(error) });
    }
  }

  /** Another script, listed or named by a task, whose log is the one this path would write. */
  #logSharedWith(path: string, oldPath: string): string | null {
    const others = new Set([
      ...this.scripts().map((script) => script.path),
      ...this.cron().flatMap((entry) => (entry.scriptPath === undefined ? [] : [entry.scriptPath])),
    ]);
    others.delete(oldPath);
    return logCollision(this.root(), path, others);
  }

  async unschedule(): Promise<void> {
    const open = this.dialog();
    const session = this.session();
    if (!open || !session || this.refuseReadOnly()) return;
    // The task dialog keeps everything outside it inert: it steps aside while the question is asked.
    this.dialog.set(null);
    const yes = await this.#dialogs.confirm({
      title: this.t('task.unscheduleTitle', { name: open.script.name }),
      message: this.t('task.unscheduleWhy'),
      confirmLabel: this.t('task.unschedule'),
      danger: true,
    });
    if (!yes) {
      this.dialog.set(open);
      return;
    }
    const root = this.root();
    try {
      await this.#crontab.write(session, (text) => upsertTask(text, root, open.script.path, null));
      this.#toasts.success(this.t('task.unscheduled'), open.script.path);
    } catch (error) {
      this.dialog.set({ ...open, error: this.#crontab.errorText(error) });
    }
  }

  async togglePause(entry: TaskEntry): Promise<void> {
    const session = this.session();
    const script = entry.scriptPath;
    if (!session || !script || this.refuseReadOnly()) return;
    const root = this.root();
    const pause = !entry.paused;
    try {
      await this.#crontab.write(session, (text) => setTaskPaused(text, root, script, pause));
      this.#toasts.success(this.t(pause ? 'card.paused' : 'card.resumed'), script);
    } catch (error) {
      this.#toasts.error(this.#crontab.errorText(error));
    }
  }

  async dropOne(entry: TaskEntry): Promise<void> {
    const session = this.session();
    if (!session || this.refuseReadOnly()) return;
    const name = entry.scriptPath ? fileName(entry.scriptPath) : entry.command;
    const yes = await this.#dialogs.confirm({
      title: this.t('server.dropOneTitle', { name }),
      message: entry.scriptPath
        ? this.t('server.dropOneWhy', { when: entry.human })
        : this.t('server.dropForeignWhy', { command: entry.command }),
      confirmLabel: this.t('task.unschedule'),
      danger: true,
    });
    if (!yes) return;
    try {
      await this.#crontab.write(session, (text) => dropCrontabLine(text, entry.raw));
      const still = this.#watch
        .crontabOf(session)
        .split('\n')
        .some((line) => line.trim() === entry.raw);
      if (still) this.#toasts.error(this.t('task.notWritten'), entry.raw);
      else this.#toasts.success(this.t('server.dropped'), `${name} · ${entry.human}`);
    } catch (error) {
      this.#toasts.error(this.#crontab.errorText(error));
    }
  }

  /** Crontab entries written by an older line format: they write their log but no run record. */
  readonly staleCount = computed(() => this.cron().filter(isStale).length);

  async upgradeTasks(): Promise<void> {
    const session = this.session();
    const count = this.staleCount();
    if (!session || count === 0 || this.refuseReadOnly()) return;
    const yes = await this.#dialogs.confirm({
      title: count === 1 ? this.t('server.upgradeOne') : this.t('server.upgradeMany', { count }),
      message: this.t('server.upgradeWhy'),
      confirmLabel: this.t('server.upgrade'),
    });
    if (!yes) return;
    const root = this.root();
    try {
      await this.#crontab.write(session, (text, env) => upgradeTasks(text, root, env));
      this.#toasts.success(
        count === 1 ? this.t('server.upgradedOne') : this.t('server.upgradedMany', { count }),
        this.t('server.upgradedDetail'),
      );
    } catch (error) {
      this.#toasts.error(this.#crontab.errorText(error));
    }
  }

  /** The root and each folder down to the path's folder, when that lies under the root; existing ones are fine. */
  async ensureFolders(session: WatchedSession, path: string): Promise<void> {
    const root = this.root().replace(/\/+$/, '');
    const folder = path.slice(0, path.lastIndexOf('/'));
    if (folder !== root && !folder.startsWith(root + '/')) return;
    const parts = folder.slice(root.length).split('/').filter(Boolean);
    let at = root;
    for (const part of ['', ...parts]) {
      at = part === '' ? at : `${at}/${part}`;
      await session.remote.createDir(at, false).catch(() => undefined);
    }
  }
}
