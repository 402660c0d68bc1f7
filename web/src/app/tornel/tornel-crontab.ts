// The Tornel page's door to a session's crontab: the cron environment of the server, and every write as a
// read-modify-write of the whole text just read. It holds no crontab text of its own: the watch's cache is it.
import { Injectable, inject, signal } from '@angular/core';
import { call, type CronEnvironment } from '../core/commands';
import { I18nService } from '../core/i18n/i18n.service';
import { cleanLoginPath, LineRefused, type TaskOptions } from './crontab-model';
import { TornelWatch, type WatchedSession } from './tornel-watch';

/** `crontab -l` is read whole below this many bytes only; a longer text could not be read back. */
export const CRONTAB_MAX_BYTES = 65_536;

export class CrontabTooBig extends Error {
  constructor() {
    super('crontab too big to be read back whole');
    this.name = 'CrontabTooBig';
  }
}

@Injectable()
export class TornelCrontab {
  readonly #watch = inject(TornelWatch);
  readonly #i18n = inject(I18nService);
  readonly #status = signal<CronEnvironment | null>(null);
  #readAt = 0;

  readonly status = this.#status.asReadonly();

  get readAt(): number {
    return this.#readAt;
  }

  offsetMinutes(): number | null {
    return this.#status()?.tzOffsetMinutes ?? null;
  }

  /** The options every write passes on; with the environment unknown, rewritten lines keep their own. */
  env(): TaskOptions {
    const status = this.#status();
    if (!status) return { loginPath: null, flock: false, keepEnv: true };
    return { loginPath: cleanLoginPath(status.loginPath), flock: status.hasFlock };
  }

  /** Minutes the server clock is ahead of the page, when it is two or more. */
  drift(): number | null {
    const clock = this.#status()?.clock;
    if (clock === null || clock === undefined) return null;
    const minutes = Math.round((clock * 1000 - this.#readAt) / 60_000);
    return Math.abs(minutes) < 2 ? null : minutes;
  }

  raw(session: WatchedSession | null): string {
    return session ? this.#watch.crontabOf(session) : '';
  }

  /**
   * Re-reads the crontab into the watch's cache, then the cron environment; a failed read throws once the
   * environment is read, which does not depend on it.
   */
  async reload(session: WatchedSession): Promise<void> {
    if (!session.remote.can.cron) return;
    let failed: { error: unknown } | null = null;
    try {
      await this.#watch.readCrontabOf(session);
    } catch (error) {
      failed = { error };
    }
    this.#readAt = Date.now();
    try {
      this.#status.set(await call('cron_status', { connectionId: session.remote.connectionId()! }));
    } catch {
      this.#status.set(null);
    }
    if (failed) throw failed.error;
  }

  /** Writes transform(the text just read); nothing is written when the read fails or the result is refused. */
  async write(session: WatchedSession, transform: (text: string, env: TaskOptions) => string): Promise<void> {
    if (!session.remote.can.cron) return;
    await this.reload(session);
    const content = transform(this.raw(session), this.env());
    if (new TextEncoder().encode(content).length >= CRONTAB_MAX_BYTES) throw new CrontabTooBig();
    await call('cron_write', { connectionId: session.remote.connectionId()!, content });
    await this.reload(session).catch(() => undefined);
    await this.#watch.refresh();
  }

  /** A write's failure in the user's words. */
  errorText(error: unknown): string {
    if (error instanceof LineRefused) return this.#i18n.t(`tornel.line.${error.fault}`);
    if (error instanceof CrontabTooBig) return this.#i18n.t('tornel.line.tooBig');
    return this.#i18n.errorText(error);
  }
}
