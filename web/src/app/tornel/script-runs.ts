// Scripts run by hand from Tornel: started on their own channel, their output decoded as one UTF-8 stream per run,
// their end journalled and, when they fail, reported.
import { DestroyRef, Injectable, inject, signal } from '@angular/core';
import { bytesFromBase64 } from '../core/bridge';
import { call } from '../core/commands';
import { EarlyEvents } from '../core/early-events';
import { I18nService } from '../core/i18n/i18n.service';
import { ActivityJournal } from '../core/journal/activity-journal';
import { listenWhileAlive } from '../core/owned-listen';
import { SystemNotifier } from '../core/toasts/system-notifier';
import { ToastCenter } from '../core/toasts/toast-center';
import type { TaskVar } from './crontab-model';
import { lastOutputLine } from './run-records';
import type { WatchedSession } from './tornel-watch';

export const RUNNING_PER_SESSION = 4;
const RUNS_KEPT = 50;
const TEXT_KEPT = 200_000;
/** The status a run stopped without one is given. */
export const STOPPED_CODE = 130;
const REFUSED_CODE = 126;

export interface Run {
  id: string;
  sessionId: string;
  scriptPath: string;
  name: string;
  startedAt: number;
  scriptMtime?: number;
  scriptSize?: number;
  text: string;
  cancelled: boolean;
  rehearsal: boolean;
  code?: number;
  endedAt?: number;
}

export interface RunOptions {
  rehearse?: boolean;
  cronPath?: string | null;
  cronVars?: readonly TaskVar[];
}

interface DataEvent {
  id: string;
  data: string;
}

interface DoneEvent {
  id: string;
  code: number | null;
  cancelled: boolean;
}

type RunEvent = { kind: 'data'; event: DataEvent } | { kind: 'done'; event: DoneEvent };

const fileName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);

@Injectable({ providedIn: 'root' })
export class ScriptRuns {
  readonly #journal = inject(ActivityJournal);
  readonly #toasts = inject(ToastCenter);
  readonly #notifier = inject(SystemNotifier);
  readonly #i18n = inject(I18nService);
  readonly #runs = signal<readonly Run[]>([]);
  readonly #decoders = new Map<string, TextDecoder>();
  /** Output and ends that came before `script_run` answered their id. */
  readonly #early = new EarlyEvents<RunEvent>();

  readonly runs = this.#runs.asReadonly();

  constructor() {
    const owner = inject(DestroyRef);
    listenWhileAlive<DataEvent>('script:data', (e) => this.#heard({ kind: 'data', event: e.payload }), owner);
    listenWhileAlive<DoneEvent>('script:done', (e) => this.#heard({ kind: 'done', event: e.payload }), owner);
  }

  of(sessionId: string): Run[] {
    return this.#runs().filter((run) => run.sessionId === sessionId);
  }

  running(sessionId: string): Set<string> {
    return new Set(this.of(sessionId).flatMap((run) => (run.code === undefined ? [run.scriptPath] : [])));
  }

  async start(
    session: WatchedSession,
    script: string,
    root: string,
    args = '',
    options: RunOptions = {},
  ): Promise<string | null> {
    const running = this.running(session.id);
    if (running.has(script)) return null;
    if (running.size >= RUNNING_PER_SESSION) {
      this.#toasts.error(this.#i18n.t('tornel.runs.full', { n: RUNNING_PER_SESSION }), {
        detail: this.#i18n.t('tornel.runs.fullDetail'),
        key: 'tornel-full',
      });
      return null;
    }
    const connectionId = session.remote.connectionId()!;
    const stat = await session.remote
      .fs()
      .stat(connectionId, script)
      .catch(() => null);
    const trimmed = args.trim();
    const waiting = this.#early.wait();
    try {
      const id = await call('script_run', {
        connectionId,
        root,
        path: script,
        args: trimmed === '' ? null : trimmed,
        rehearse: options.rehearse ?? false,
        cronPath: options.cronPath ?? null,
        cronVars: (options.cronVars ?? []).map((v) => [v.name, v.value] as const),
      });
      const run: Run = {
        id,
        sessionId: session.id,
        scriptPath: script,
        name: trimmed === '' ? fileName(script) : `${fileName(script)} ${trimmed}`,
        startedAt: Date.now(),
        text: '',
        cancelled: false,
        rehearsal: options.rehearse ?? false,
      };
      if (stat?.mtime !== undefined) run.scriptMtime = stat.mtime;
      if (stat?.size !== undefined) run.scriptSize = stat.size;
      this.#runs.update((runs) => [run, ...runs].slice(0, RUNS_KEPT));
      const detail = this.#i18n.t(run.rehearsal ? 'tornel.runs.rehearsal' : 'tornel.runs.started');
      this.#journal.log('script', 'remote', script, detail, true, session.id);
      for (const early of waiting.claim(id)) this.#heard(early);
      return id;
    } catch (error) {
      waiting.cancel();
      const text = this.#i18n.errorText(error);
      this.#toasts.error(text);
      this.#journal.log('script', 'remote', script, text, false, session.id);
      return null;
    }
  }

  async stop(sessionId: string, script: string): Promise<void> {
    const run = this.of(sessionId).find((r) => r.scriptPath === script && r.code === undefined);
    if (!run) return;
    try {
      await call('script_stop', { runId: run.id });
    } catch (error) {
      this.#toasts.error(this.#i18n.errorText(error));
    }
  }

  /** The stored history of the focused server in place of the finished runs; runs in progress stay. */
  restore(runs: readonly Run[]): void {
    this.#runs.update((list) => [...list.filter((run) => run.code === undefined), ...runs].slice(0, RUNS_KEPT));
  }

  retarget(sessionId: string, from: string, to: string): void {
    if (from === to) return;
    this.#runs.update((runs) =>
      runs.map((run) => {
        if (run.sessionId !== sessionId || run.scriptPath !== from) return run;
        const args = run.name.slice(fileName(from).length);
        return { ...run, scriptPath: to, name: fileName(to) + args };
      }),
    );
  }

  #update(id: string, change: (run: Run) => Run): Run | null {
    let changed: Run | null = null;
    this.#runs.update((runs) =>
      runs.map((run) => {
        if (run.id !== id) return run;
        changed = change(run);
        return changed;
      }),
    );
    return changed;
  }

  #heard(heard: RunEvent): void {
    const { id } = heard.event;
    if (!this.#runs().some((run) => run.id === id)) this.#early.hold(id, heard);
    else if (heard.kind === 'data') this.#output(heard.event);
    else this.#done(heard.event);
  }

  #output(event: DataEvent): void {
    let decoder = this.#decoders.get(event.id);
    if (!decoder) {
      decoder = new TextDecoder();
      this.#decoders.set(event.id, decoder);
    }
    const text = decoder.decode(bytesFromBase64(event.data), { stream: true });
    if (text === '') return;
    this.#update(event.id, (run) => ({ ...run, text: (run.text + text).slice(-TEXT_KEPT) }));
  }

  #done(event: DoneEvent): void {
    this.#decoders.delete(event.id);
    const cancelled = event.cancelled === true;
    const code = event.code ?? (cancelled ? STOPPED_CODE : 0);
    const run = this.#update(event.id, (r) => ({ ...r, code, cancelled, endedAt: Date.now() }));
    if (!run) return;
    const failed = !cancelled && code !== 0;
    const detail = cancelled ? this.#i18n.t('tornel.runs.stopped') : this.#i18n.t('tornel.runs.code', { code });
    this.#journal.log('script', 'remote', run.scriptPath, detail, !failed, run.sessionId);
    if (!failed) return;
    const name = fileName(run.scriptPath);
    const title = this.#i18n.t(run.rehearsal ? 'tornel.runs.rehearsalFailed' : 'tornel.runs.failed', { name, code });
    const body =
      code === REFUSED_CODE
        ? this.#i18n.t('tornel.runs.refused')
        : (lastOutputLine(run.text) ?? this.#i18n.t('tornel.watch.noOutput'));
    this.#toasts.error(title, { detail: body });
    void this.#notifier.send(title, body);
  }
}
