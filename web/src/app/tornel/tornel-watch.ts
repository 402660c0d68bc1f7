// Follows the scheduled scripts of every SFTP tab of the window from the page: reads their logs' run records,
// counts failure streaks, raises alerts for failures, missed runs and paused tasks, and sweeps past one-shot
// tasks. It also holds each session's crontab text, which the Tornel page reads.
import { addTornelTexts } from './tornel-texts';
import { DestroyRef, DOCUMENT, Injectable, computed, effect, inject, signal } from '@angular/core';
import { call } from '../core/commands';
import { I18nService } from '../core/i18n/i18n.service';
import { ActivityJournal } from '../core/journal/activity-journal';
import { SystemNotifier } from '../core/toasts/system-notifier';
import { ToastCenter } from '../core/toasts/toast-center';
import { ProfileStore } from '../sessions/profile-store';
import type { RemoteSession } from '../sessions/remote-session';
import { TabSessions } from '../sessions/tab-sessions';
import {
  DEFAULT_SCRIPTS_ROOT,
  LOG_FOLDER,
  RECORD_TAG,
  SKIP_CODE,
  expandTilde,
  logPathOf,
  parseCrontab,
  removeOnceTasks,
  type TaskEntry,
} from './crontab-model';
import { failureStreak, isAlertStreak, lastOutputLine, parseRunRecords, type Pass } from './run-records';
import { nextRunOf } from './schedule';

export const WATCH_TICK_MS = 10_000;
const CRONTAB_EVERY_TICKS = 6;
const FIRST_READ_LINES = 2000;
const LATER_READ_LINES = 200;
const LATE_GRACE_MS = 120_000;
const ONCE_SWEEP_MS = 300_000;
const PASSES_KEPT = 4000;

export interface WatchState {
  home: string | null;
  swept: boolean;
  streaks: Map<string, number>;
  crontab: string;
  /** Why the last crontab read failed, in the user's words; null after a good one. */
  crontabError: string | null;
  /** The server's offset east of UTC in minutes, from its last status; null until known. */
  offsetMinutes: number | null;
  seenMtime: Map<string, number>;
  lastMark: Map<string, number>;
  known: Set<string>;
  toldLate: Set<string>;
  toldPaused: Set<string>;
  lastRun: Map<string, number>;
  late: Set<string>;
  ticks: number;
}

/** A watched session: a tab's settled SFTP session. */
export interface WatchedSession {
  id: string;
  remote: RemoteSession;
}

const fileName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);

function freshState(): WatchState {
  return {
    home: null,
    swept: false,
    streaks: new Map(),
    crontab: '',
    crontabError: null,
    offsetMinutes: null,
    seenMtime: new Map(),
    lastMark: new Map(),
    known: new Set(),
    toldLate: new Set(),
    toldPaused: new Set(),
    lastRun: new Map(),
    late: new Set(),
    ticks: 0,
  };
}

@Injectable({ providedIn: 'root' })
export class TornelWatch {
  readonly #texts = addTornelTexts();
  readonly #tabs = inject(TabSessions);
  readonly #profiles = inject(ProfileStore);
  readonly #journal = inject(ActivityJournal);
  readonly #toasts = inject(ToastCenter);
  readonly #notifier = inject(SystemNotifier);
  readonly #i18n = inject(I18nService);
  readonly #document = inject(DOCUMENT);
  readonly #version = signal(0);
  readonly #states = new Map<string, WatchState>();
  #passes: Pass[] = [];
  busy = false;

  readonly version = this.#version.asReadonly();

  readonly watched = computed<WatchedSession[]>(() =>
    this.#tabs.sessions().flatMap((tab) => {
      const remote = tab.remote();
      if (!remote || !remote.settled() || !remote.can.cron || remote.connectionId() === null) return [];
      return [{ id: tab.id, remote }];
    }),
  );

  constructor() {
    const timer = setInterval(() => void this.tick(), WATCH_TICK_MS);
    inject(DestroyRef).onDestroy(() => clearInterval(timer));
    effect(() => {
      const watched = this.watched();
      const ids = new Set(watched.map((session) => session.id));
      for (const id of [...this.#states.keys()]) {
        if (ids.has(id)) continue;
        this.#states.delete(id);
        this.#passes = this.#passes.filter((pass) => pass.sessionId !== id);
      }
      for (const session of watched) if (this.state(session.id).home === null) void this.#loadHome(session);
    });
  }

  get passes(): readonly Pass[] {
    this.#version();
    return this.#passes;
  }

  state(sessionId: string): WatchState {
    let state = this.#states.get(sessionId);
    if (!state) {
      state = freshState();
      this.#states.set(sessionId, state);
    }
    return state;
  }

  rootOf(session: WatchedSession): string {
    this.#version();
    const profile = this.#profiles.find(session.remote.profileId());
    const path = profile?.scriptsPath?.trim() || DEFAULT_SCRIPTS_ROOT;
    return expandTilde(path, this.state(session.id).home);
  }

  crontabOf(session: WatchedSession): string {
    this.#version();
    return this.state(session.id).crontab;
  }

  async readCrontabOf(session: WatchedSession): Promise<string> {
    try {
      return await this.#readCrontab(session);
    } finally {
      this.#bump();
    }
  }

  tasksOf(session: WatchedSession, now = Date.now()): TaskEntry[] {
    const state = this.state(session.id);
    return parseCrontab(this.crontabOf(session), this.rootOf(session), now, state.offsetMinutes, this.#i18n.lang());
  }

  lastRunOf(sessionId: string): ReadonlyMap<string, number> {
    this.#version();
    return this.state(sessionId).lastRun;
  }

  swept(sessionId: string): boolean {
    this.#version();
    return this.state(sessionId).swept;
  }

  /** Why the session's crontab could not be read last time, or null. */
  crontabErrorOf(sessionId: string): string | null {
    this.#version();
    return this.state(sessionId).crontabError;
  }

  streaksOf(sessionId: string): ReadonlyMap<string, number> {
    this.#version();
    return this.state(sessionId).streaks;
  }

  lateOf(sessionId: string): ReadonlySet<string> {
    this.#version();
    return this.state(sessionId).late;
  }

  /** Every watched session re-reads its crontab and logs (after the page wrote). */
  async refresh(): Promise<void> {
    for (const session of this.watched()) {
      await this.#readCrontab(session).catch(() => undefined);
      await this.#scan(session);
    }
  }

  retarget(sessionId: string, from: string, to: string): void {
    if (from === to) return;
    const state = this.state(sessionId);
    for (const map of [state.lastMark, state.streaks, state.lastRun]) {
      if (!map.has(from)) continue;
      map.set(to, map.get(from)!);
      map.delete(from);
    }
    for (const set of [state.known, state.toldLate, state.toldPaused, state.late]) {
      if (set.delete(from)) set.add(to);
    }
    this.#passes = this.#passes.map((pass) =>
      pass.sessionId === sessionId && pass.scriptPath === from ? { ...pass, scriptPath: to, name: fileName(to) } : pass,
    );
    this.#bump();
  }

  async tick(): Promise<void> {
    if (this.#document.visibilityState === 'hidden' || this.busy) return;
    this.busy = true;
    try {
      for (const session of this.watched()) {
        const state = this.state(session.id);
        if (state.home === null) await this.#loadHome(session);
        if (this.rootOf(session) === '') continue;
        if (state.ticks % CRONTAB_EVERY_TICKS === 0) {
          await this.#readCrontab(session).catch(() => undefined);
          await this.#readOffset(session);
        }
        state.ticks += 1;
        await this.#scan(session);
        this.#checkLate(session);
        await this.sweepPastAppointments(session);
      }
      this.#bump();
    } finally {
      this.busy = false;
    }
  }

  /** Removes one-shot tasks whose time is well past, from a crontab read afresh. */
  async sweepPastAppointments(session: WatchedSession): Promise<void> {
    const root = this.rootOf(session);
    const now = Date.now();
    const past = [
      ...new Set(
        this.tasksOf(session, now)
          .filter((task) => task.scriptPath && task.once !== null && task.once + ONCE_SWEEP_MS < now)
          .map((task) => task.scriptPath!),
      ),
    ];
    if (past.length === 0) return;
    try {
      const connectionId = session.remote.connectionId()!;
      const before = await call('cron_list', { connectionId });
      const after = past.reduce((text, script) => removeOnceTasks(text, root, script), before);
      if (after === before) return;
      await call('cron_write', { connectionId, content: after });
      this.state(session.id).crontab = after;
      for (const script of past) this.#log(session, script, this.#i18n.t('tornel.watch.honoured'), true);
      this.#bump();
    } catch {
      // Tried again on the next tick.
    }
  }

  #bump(): void {
    this.#version.update((n) => n + 1);
  }

  async #loadHome(session: WatchedSession): Promise<void> {
    try {
      const home = await session.remote.fs().homeDir(session.remote.connectionId()!);
      this.state(session.id).home = home;
      this.#bump();
    } catch {
      // Read again on the next tick.
    }
  }

  async #readCrontab(session: WatchedSession): Promise<string> {
    const state = this.state(session.id);
    try {
      const text = await call('cron_list', { connectionId: session.remote.connectionId()! });
      state.crontab = text;
      state.crontabError = null;
      return text;
    } catch (error) {
      state.crontabError = this.#i18n.errorText(error);
      throw error;
    }
  }

  async #readOffset(session: WatchedSession): Promise<void> {
    try {
      const status = await call('cron_status', { connectionId: session.remote.connectionId()! });
      this.state(session.id).offsetMinutes = status.tzOffsetMinutes;
    } catch {
      // The previous offset stands.
    }
  }

  async #scan(session: WatchedSession): Promise<void> {
    const state = this.state(session.id);
    const root = this.rootOf(session);
    const connectionId = session.remote.connectionId()!;
    let listing: string;
    try {
      listing = await call('cron_scan', { connectionId, dir: `${root}/${LOG_FOLDER}` });
    } catch {
      state.swept = true;
      this.#bump();
      return;
    }
    const times = new Map<string, number>();
    for (const line of listing.split('\n')) {
      const words = line.trim().split(' ');
      if (words.length < 3) continue;
      const mtime = Number(words[words.length - 2]);
      if (Number.isFinite(mtime) && mtime > 0) times.set(words.slice(0, -2).join(' '), mtime * 1000);
    }
    const lastRun = new Map<string, number>();
    for (const task of this.tasksOf(session)) {
      if (!task.scriptPath) continue;
      const log = logPathOf(root, task.scriptPath);
      const time = times.get(log);
      if (time === undefined) continue;
      lastRun.set(task.scriptPath, time);
      if (state.seenMtime.get(log) === time) continue;
      state.seenMtime.set(log, time);
      await this.#readPasses(session, task.scriptPath, log);
    }
    state.lastRun = lastRun;
    state.swept = true;
    this.#bump();
  }

  async #tail(session: WatchedSession, path: string, lines: number): Promise<string> {
    return call('cron_tail', { connectionId: session.remote.connectionId()!, path, lines }).catch(() => '');
  }

  async #readPasses(session: WatchedSession, script: string, log: string): Promise<void> {
    const state = this.state(session.id);
    const first = !state.known.has(script);
    const mark = state.lastMark.get(script) ?? 0;
    let records = parseRunRecords(await this.#tail(session, log, first ? FIRST_READ_LINES : LATER_READ_LINES));
    let reread = false;
    if (!first && mark > 0 && records.length > 0 && records[0].at > mark) {
      records = parseRunRecords(await this.#tail(session, log, FIRST_READ_LINES));
      reread = true;
    }
    if (records.length === 0) return;
    state.known.add(script);
    state.lastMark.set(script, records[records.length - 1].at);
    const fresh = first ? records : records.filter((record) => record.at > mark);
    if (fresh.length === 0) return;
    const name = fileName(script);
    const listed = new Set(this.#passes.map((pass) => pass.id));
    const added: Pass[] = [];
    for (const record of fresh) {
      const id = `${session.id}:${script}@${record.at}`;
      if (listed.has(id)) continue;
      added.push({ id, sessionId: session.id, scriptPath: script, name, ...record });
    }
    this.#passes = [...added.reverse(), ...this.#passes].sort((a, b) => b.at - a.at).slice(0, PASSES_KEPT);
    const streak = failureStreak(records);
    state.streaks.set(script, streak);
    state.toldLate.delete(script);
    state.late.delete(script);
    if (first || reread) return;
    for (const record of fresh) {
      const skipped = record.code === SKIP_CODE;
      const failed = record.code !== 0 && !skipped;
      const detail = skipped
        ? this.#i18n.t('tornel.watch.skipped')
        : this.#i18n.t('tornel.watch.auto', { code: record.code });
      this.#log(session, script, detail, !failed);
      if (!failed || !isAlertStreak(streak)) continue;
      const title =
        streak > 1
          ? this.#i18n.t('tornel.watch.failing', { name, n: streak })
          : this.#i18n.t('tornel.watch.failedOnce', { name, code: record.code });
      const body = lastOutputLine(record.text) ?? this.#i18n.t('tornel.watch.noOutput');
      this.#toasts.error(title, { detail: body, key: `cron:${session.id}:${script}` });
      void this.#notifier.send(title, body);
    }
  }

  #checkLate(session: WatchedSession): void {
    const state = this.state(session.id);
    const now = Date.now();
    const late = new Set<string>();
    for (const task of this.tasksOf(session, now)) {
      const script = task.scriptPath;
      if (!script || !task.command.includes(RECORD_TAG)) continue;
      if (task.paused) {
        this.#notePaused(session, task, now);
        continue;
      }
      const last = state.lastRun.get(script);
      if (last === undefined) continue;
      const expected = nextRunOf(task.expression, last, state.offsetMinutes);
      if (expected === null || now < expected + LATE_GRACE_MS) continue;
      late.add(script);
      if (state.toldLate.has(script)) continue;
      state.toldLate.add(script);
      const title = this.#i18n.t('tornel.watch.late', { name: fileName(script) });
      const detail = this.#i18n.t('tornel.watch.lateDetail', { when: task.human, since: this.#since(now - last) });
      this.#toasts.error(title, { detail, key: `cron-late:${session.id}:${script}` });
      void this.#notifier.send(title, detail);
      this.#log(session, script, this.#i18n.t('tornel.watch.lateJournal'), false);
    }
    state.late = late;
  }

  #notePaused(session: WatchedSession, task: TaskEntry, now: number): void {
    const state = this.state(session.id);
    const script = task.scriptPath!;
    state.toldLate.delete(script);
    if (state.toldPaused.has(script)) return;
    const expected = nextRunOf(task.expression, state.lastRun.get(script) ?? now, state.offsetMinutes);
    if (expected === null || now < expected) return;
    state.toldPaused.add(script);
    this.#toasts.info(this.#i18n.t('tornel.watch.paused', { name: fileName(script) }), {
      detail: this.#i18n.t('tornel.watch.pausedDetail', { when: task.human }),
      key: `cron-paused:${session.id}:${script}`,
    });
  }

  #since(elapsed: number): string {
    const minutes = Math.round(elapsed / 60_000);
    if (minutes < 60) return this.#i18n.t('tornel.watch.sinceMin', { n: minutes });
    if (minutes < 1440) return this.#i18n.t('tornel.watch.sinceHours', { n: Math.round(minutes / 60) });
    return this.#i18n.t('tornel.watch.sinceDays', { n: Math.round(minutes / 1440) });
  }

  #log(session: WatchedSession, script: string, detail: string, ok: boolean): void {
    this.#journal.log('script', 'remote', script, detail, ok, session.id);
  }
}
