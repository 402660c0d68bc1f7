// "Does this host answer, and in the right protocol?": one unauthenticated look at what the server sends first.
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { probeServer } from './probe-server';
import type { Protocol } from './connect-request';
import { judgeBanner, type ProbeVerdict } from './probe-verdict';

@Component({
  selector: 'app-server-probe',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="probe" [attr.data-verdict]="verdict()">
      <button
        type="button"
        class="test"
        data-testid="probe-test"
        [disabled]="!ready() || verdict() === 'testing'"
        [title]="i18n.t('connect.probe.title')"
        (click)="test()"
      >
        {{ i18n.t(verdict() === 'testing' ? 'connect.probe.testing' : 'connect.probe.test') }}
      </button>
      @if (message(); as text) {
        <span class="message" data-testid="probe-message">{{ text }}</span>
      }
    </div>
  `,
  styles: `
    .probe {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      min-height: 28px;
      font-size: 12px;
    }
    .test {
      padding: 3px var(--space-sm);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text-muted);
      font: inherit;
      cursor: pointer;
    }
    .test:disabled {
      opacity: 0.5;
      cursor: default;
    }
    .message {
      color: var(--text-muted);
      overflow-wrap: anywhere;
    }
    [data-verdict='ok'] .message {
      color: var(--success, var(--accent));
    }
    [data-verdict='mismatch'] .message,
    [data-verdict='quiet'] .message {
      color: var(--warning, var(--text-muted));
    }
    [data-verdict='error'] .message {
      color: var(--danger);
    }
  `,
})
export class ServerProbe {
  protected readonly i18n = inject(I18nService);
  readonly host = input('');
  readonly port = input('');
  readonly protocol = input<Protocol>('sftp');

  protected readonly verdict = signal<ProbeVerdict>('idle');
  readonly #banner = signal<string | null>(null);
  readonly #millis = signal(0);
  readonly #failure = signal('');
  #round = 0;

  protected readonly ready = computed(() => this.host().trim() !== '' && Number(this.port()) > 0);

  protected readonly message = computed(() => {
    switch (this.verdict()) {
      case 'ok':
        return this.i18n.t('connect.probe.ok', { banner: this.#banner(), millis: this.#millis() });
      case 'mismatch':
        return this.i18n.t('connect.probe.mismatch', {
          expected: this.protocol() === 'sftp' ? 'SSH' : 'FTP',
          banner: this.#banner(),
        });
      case 'quiet':
        return this.i18n.t('connect.probe.quiet', { millis: this.#millis() });
      case 'error':
        return this.#failure();
      default:
        return null;
    }
  });

  constructor() {
    // Any change of the target makes the last verdict meaningless.
    effect(() => {
      this.host();
      this.port();
      this.protocol();
      untracked(() => {
        this.#round++;
        this.verdict.set('idle');
      });
    });
  }

  async test(): Promise<void> {
    if (!this.ready() || this.verdict() === 'testing') return;
    const round = ++this.#round;
    this.verdict.set('testing');
    try {
      const answer = await probeServer(this.host().trim(), Number(this.port()));
      if (round !== this.#round) return;
      this.#millis.set(answer.millis);
      this.#banner.set(answer.banner);
      this.verdict.set(judgeBanner(this.protocol(), answer.banner));
    } catch (error) {
      if (round !== this.#round) return;
      this.#failure.set(typeof error === 'string' ? error : String(error));
      this.verdict.set('error');
    }
  }
}
