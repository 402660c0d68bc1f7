// The what's new sheet: the featured release with its notes grouped by kind, then the earlier ones.
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  computed,
  inject,
  signal,
  viewChild,
} from '@angular/core';
import { BrandMark } from '../brand-mark';
import { Button } from '../forms/button';
import { Modal } from '../forms/modal';
import { longDate } from '../i18n/formats';
import { I18nService } from '../i18n/i18n.service';
import { ReleaseCover } from './release-cover';
import type { ReleaseEntry, ReleaseNote } from './release-notes';
import { WhatsNewService, groupNotes, toggledIn, versionBadge, type VersionBadge } from './whats-new.service';

// A section is the one being read once its top comes this close to the body's top.
const READING_SLACK_PX = 40;

@Component({
  selector: 'app-whats-new',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [BrandMark, Modal, Button, ReleaseCover],
  template: `
    <app-modal
      size="lg"
      data-testid="whats-new"
      [padded]="false"
      [label]="i18n.t('changelog.sheet')"
      (closed)="whatsNew.close()"
    >
      @if (featured(); as entry) {
        <div class="hero">
          <app-release-cover class="cover" [version]="shown().version" [title]="shown().title" />
          @if (entries().length > 1) {
            <div class="dots">
              @for (item of entries(); track item.version) {
                <button
                  type="button"
                  class="dot"
                  data-testid="whats-new-dot"
                  [class.on]="item.version === shown().version"
                  [attr.aria-label]="i18n.t('changelog.see', { version: item.version })"
                  (click)="scrollTo(item.version)"
                ></button>
              }
            </div>
          }
        </div>
        <div class="identity">
          <span class="mark"><app-brand-mark plate />Velmar</span>
          <strong class="name" data-testid="whats-new-title">{{
            entry.title || i18n.t('changelog.version', { version: entry.version })
          }}</strong>
          <span class="pill data">v{{ entry.version }}</span>
          <span class="date">{{ date(entry.date) }}</span>
          @if (badgeKey(entry.version); as key) {
            <span class="badge" data-testid="whats-new-badge">{{ i18n.t(key) }}</span>
          }
        </div>
        <div class="body" #body (scroll)="onScroll()">
          <section class="entry" [attr.data-version]="entry.version">
            @if (entry.before; as text) {
              <p class="para">{{ text }}</p>
            }
            @for (group of groups(); track group.kind) {
              <h3 class="group" data-testid="whats-new-group">
                {{ i18n.t('changelog.group.' + group.kind + (group.count > 1 ? 'Many' : ''), { count: group.count }) }}
              </h3>
              <ul class="notes">
                @for (note of group.notes; track $index) {
                  <li class="note" data-testid="whats-new-note">
                    <span>{{ note.text }}</span>
                    @if (note.how; as how) {
                      <button type="button" class="how-toggle" (click)="toggleHow(note)">
                        {{ i18n.t(howOpen().has(note) ? 'changelog.howHide' : 'changelog.howShow') }}
                      </button>
                      @if (howOpen().has(note)) {
                        <p class="how" data-testid="whats-new-how">{{ how }}</p>
                      }
                    }
                  </li>
                }
              </ul>
            }
            @if (entry.next; as text) {
              <h3 class="group">{{ i18n.t('changelog.whatsNext') }}</h3>
              <p class="para">{{ text }}</p>
            }
          </section>
          @if (previous().length > 0) {
            <h3 class="earlier">{{ i18n.t('changelog.beforeThat') }}</h3>
            @for (item of previous(); track item.version) {
              <section class="entry" data-testid="whats-new-earlier" [attr.data-version]="item.version">
                <button type="button" class="entry-head" (click)="scrollTo(item.version)">
                  <app-release-cover class="thumb" [version]="item.version" [title]="item.title" />
                  <span class="entry-title">{{ item.title }}</span>
                  <span class="pill data">v{{ item.version }}</span>
                  <span class="date">{{ date(item.date) }}</span>
                  @if (badgeKey(item.version); as key) {
                    <span class="badge">{{ i18n.t(key) }}</span>
                  }
                </button>
                <ul class="notes">
                  @for (note of item.notes; track $index) {
                    <li class="note">
                      <span class="tag" [attr.data-kind]="note.kind">{{ i18n.t('changelog.kind.' + note.kind) }}</span>
                      {{ note.text }}
                    </li>
                  }
                </ul>
              </section>
            }
          }
        </div>
      }
      <div class="foot" modal-foot>
        <app-button data-testid="whats-new-done" (click)="whatsNew.close()">{{
          i18n.t('common.buttons.understood')
        }}</app-button>
      </div>
    </app-modal>
  `,
  styles: `
    .hero {
      position: relative;
    }
    .cover {
      height: 160px;
    }
    .dots {
      position: absolute;
      bottom: var(--space-xs);
      left: 50%;
      display: flex;
      gap: 6px;
      transform: translateX(-50%);
    }
    .dot {
      width: 8px;
      height: 8px;
      padding: 0;
      border: 0;
      border-radius: 50%;
      background: rgb(255 255 255 / 0.35);
      cursor: pointer;
    }
    .dot.on {
      background: #fff;
    }
    .identity {
      display: flex;
      flex-wrap: wrap;
      align-items: baseline;
      gap: var(--space-xs);
      padding: var(--space-sm) var(--space-md);
      border-bottom: 1px solid var(--border);
    }
    .mark {
      display: inline-flex;
      align-items: center;
      gap: 6px;
      font-weight: 900;
    }
    .pill {
      padding: 0 6px;
      border-radius: 999px;
      background: var(--elev-2);
      font-size: 11px;
    }
    .date {
      color: var(--text-faint);
      font-size: 12px;
    }
    .badge {
      padding: 0 6px;
      border-radius: 999px;
      background: var(--accent);
      color: var(--accent-contrast, #fff);
      font-size: 11px;
    }
    .body {
      max-height: 46vh;
      padding: 0 var(--space-md) var(--space-md);
      overflow: auto;
    }
    .group,
    .earlier {
      margin: var(--space-md) 0 var(--space-xs);
      font-size: 13px;
    }
    .earlier {
      padding-top: var(--space-sm);
      border-top: 1px solid var(--border);
    }
    .notes {
      margin: 0;
      padding-left: var(--space-md);
    }
    .note {
      margin: var(--space-2xs) 0;
    }
    .how-toggle {
      margin-left: var(--space-xs);
      padding: 0;
      border: 0;
      background: none;
      color: var(--accent);
      font: inherit;
      font-size: 12px;
      cursor: pointer;
    }
    .how {
      margin: var(--space-2xs) 0 0;
      color: var(--text-muted);
      font-size: 12px;
    }
    .para {
      color: var(--text-muted);
    }
    .entry-head {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      width: 100%;
      margin: var(--space-sm) 0 var(--space-2xs);
      padding: 0;
      border: 0;
      background: none;
      color: inherit;
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .thumb {
      width: 90px;
      height: 20px;
      border-radius: 3px;
    }
    .entry-title {
      font-weight: 700;
    }
    .tag {
      color: var(--text-faint);
      font-size: 11px;
      text-transform: uppercase;
    }
    .foot {
      display: flex;
      justify-content: flex-end;
      padding: var(--space-sm) var(--space-md);
    }
  `,
})
export class WhatsNew {
  protected readonly whatsNew = inject(WhatsNewService);
  protected readonly i18n = inject(I18nService);
  private readonly body = viewChild<ElementRef<HTMLElement>>('body');

  protected readonly entries = this.whatsNew.entries;
  protected readonly featured = computed<ReleaseEntry | undefined>(() => {
    const entries = this.entries();
    return entries.find((entry) => entry.version === this.whatsNew.highlighted()) ?? entries[0];
  });
  protected readonly previous = computed(() => this.entries().filter((entry) => entry !== this.featured()));
  protected readonly groups = computed(() => groupNotes(this.featured()?.notes ?? []));
  /** The section being read; forgotten with the sheet. */
  readonly #reading = signal<string | null>(null);
  protected readonly shown = computed(
    () => this.entries().find((entry) => entry.version === this.#reading()) ?? this.featured()!,
  );
  protected readonly howOpen = signal<ReadonlySet<ReleaseNote>>(new Set());
  #frame = 0;

  constructor() {
    inject(DestroyRef).onDestroy(() => cancelAnimationFrame(this.#frame));
  }

  protected badgeKey(version: string): string | null {
    const badge: VersionBadge = versionBadge(version, this.whatsNew.highlighted());
    return badge === null ? null : `changelog.${badge}`;
  }

  protected date(text: string): string {
    return longDate(text, this.i18n.shownLang());
  }

  protected toggleHow(note: ReleaseNote): void {
    this.howOpen.update((open) => toggledIn(open, note));
  }

  protected onScroll(): void {
    if (this.#frame !== 0) return;
    this.#frame = requestAnimationFrame(() => {
      this.#frame = 0;
      const body = this.body()?.nativeElement;
      if (!body) return;
      const top = body.getBoundingClientRect().top;
      let reading: string | null = null;
      for (const section of body.querySelectorAll<HTMLElement>('section[data-version]')) {
        if (section.getBoundingClientRect().top - top <= READING_SLACK_PX) reading = section.dataset['version'] ?? null;
      }
      this.#reading.set(reading);
    });
  }

  protected scrollTo(version: string): void {
    const section = this.body()?.nativeElement.querySelector<HTMLElement>(`section[data-version="${version}"]`);
    const reduced = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
    section?.scrollIntoView({ behavior: reduced ? 'auto' : 'smooth', block: 'start' });
  }
}
