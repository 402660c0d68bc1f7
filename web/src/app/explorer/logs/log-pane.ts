// The logs panel: the focused tab's live tail, its lines filtered as typed, sticking to the bottom unless the user
// scrolled up.
import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  afterNextRender,
  computed,
  effect,
  inject,
  signal,
  viewChild,
  Injector,
} from '@angular/core';
import { I18nService } from '../../core/i18n/i18n.service';
import { shownName } from '../../core/shown-name';
import { TabSessions } from '../../sessions/tab-sessions';
import { LogTail, type TailLine } from './log-tail';

/** Closer than this to the bottom counts as at the bottom. */
export const AT_BOTTOM_PX = 24;

/** The lines whose text holds the filter, trimmed, whatever the case. */
export function filterLines(lines: readonly TailLine[], filter: string): readonly TailLine[] {
  const wanted = filter.trim().toLowerCase();
  return wanted === '' ? lines : lines.filter((line) => line.text.toLowerCase().includes(wanted));
}

@Component({
  selector: 'app-log-pane',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { 'data-testid': 'log-pane' },
  template: `
    @if (tail(); as tail) {
      @if (tail.path(); as path) {
        <div class="bar">
          <span
            class="dot"
            [class.live]="tail.running()"
            data-testid="log-live"
            [attr.data-live]="tail.running()"
          ></span>
          <span class="path" [title]="shownName(path)" data-testid="log-path">{{ shownName(path) }}</span>
          <input
            class="filter"
            type="search"
            data-testid="log-filter"
            [placeholder]="t('filter')"
            [value]="filter()"
            (input)="filter.set($any($event.target).value)"
          />
          @if (tail.running()) {
            <button type="button" data-testid="log-stop" (click)="tail.close()">{{ t('stop') }}</button>
          } @else {
            <button type="button" data-testid="log-resume" (click)="tail.open(path)">{{ t('resume') }}</button>
          }
        </div>
        @if (tail.error(); as error) {
          <p class="error" role="alert" data-testid="log-error">{{ error }}</p>
        }
        <div #scroller class="lines" data-testid="log-lines" (scroll)="scrolled()">
          @for (line of shown(); track line.seq) {
            <div class="line" data-testid="log-line">{{ line.text }}</div>
          } @empty {
            <p class="empty" data-testid="log-waiting">{{ filter().trim() ? t('noMatch') : t('waiting') }}</p>
          }
        </div>
      } @else {
        <p class="empty" data-testid="log-idle">{{ t('idle') }}</p>
      }
    } @else {
      <p class="empty" data-testid="log-idle">{{ t('idle') }}</p>
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      min-height: 0;
      height: 100%;
      background: var(--surface);
    }
    .bar {
      display: flex;
      gap: 8px;
      align-items: center;
      padding: 4px 8px;
      border-bottom: 1px solid var(--border);
    }
    .dot {
      width: 8px;
      height: 8px;
      border-radius: 50%;
      background: var(--text-muted);
      flex: none;
    }
    .dot.live {
      background: var(--success, #2e9d5b);
    }
    .path {
      flex: 1;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .filter {
      width: 160px;
    }
    .error {
      margin: 0;
      padding: 4px 8px;
      color: var(--danger, #c0392b);
      white-space: pre-line;
    }
    .lines {
      flex: 1;
      min-height: 0;
      overflow: auto;
      padding: 4px 8px;
      color: var(--text);
      font-family: var(--font-mono, monospace);
      font-size: 12px;
    }
    .line {
      white-space: pre-wrap;
      word-break: break-all;
    }
    .empty {
      margin: 0;
      padding: 12px;
      color: var(--text-muted);
    }
  `,
})
export class LogPane {
  readonly #i18n = inject(I18nService);
  readonly #tabs = inject(TabSessions);
  readonly #injector = inject(Injector);
  private readonly scroller = viewChild<ElementRef<HTMLElement>>('scroller');

  protected readonly shownName = shownName;
  protected readonly filter = signal('');
  /** The focused tab's tail. */
  protected readonly tail = computed(() => this.#tabs.focused()?.service(LogTail) ?? null);
  protected readonly shown = computed(() => filterLines(this.tail()?.lines() ?? [], this.filter()));
  #sticking = true;

  constructor() {
    effect(() => {
      this.shown();
      if (!this.#sticking) return;
      afterNextRender(
        () => {
          const element = this.scroller()?.nativeElement;
          if (element) element.scrollTop = element.scrollHeight;
        },
        { injector: this.#injector },
      );
    });
  }

  protected scrolled(): void {
    const element = this.scroller()?.nativeElement;
    if (!element) return;
    this.#sticking = element.scrollHeight - element.scrollTop - element.clientHeight < AT_BOTTOM_PX;
  }

  protected t(key: string): string {
    return this.#i18n.t(`explorer.logs.${key}`);
  }
}
