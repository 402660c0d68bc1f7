import { BackdropPress, inertOutside, trapTab } from '../forms/modal-focus';
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  computed,
  effect,
  inject,
  linkedSignal,
  signal,
  viewChild,
  type Type,
  type WritableSignal,
} from '@angular/core';
import { AppVersion } from '../app-version';
import { DESIGN_MODE } from '../design-mode';
import { isLocalFolder } from '../local-folders';
import { Icon } from '../controls/icon';
import { SegmentedControl, type SegmentOption } from '../controls/segmented-control';
import { Toggle } from '../controls/toggle';
import { Button } from '../forms/button';
import { Input } from '../forms/input';
import { ModalStack } from '../forms/modal-stack';
import { I18nService } from '../i18n/i18n.service';
import { OsLabel } from '../os-label';
import { AuthorLink } from '../author-link';
import { ShortcutsList } from '../shortcuts/shortcuts-list';
import { ReportService } from '../report/report.service';
import { longDate } from '../i18n/formats';
import { ReleaseCover } from '../whats-new/release-cover';
import type { ReleaseEntry } from '../whats-new/release-notes';
import { WhatsNewService, groupNotes, toggledIn, type NoteGroup } from '../whats-new/whats-new.service';
import { UpdateService, downloadPercent } from '../updates/update.service';
import type { Lang, Settings } from './settings-record';
import { idleMinutesFromInput, parallelFromInput, trashDaysFromInput } from './settings-record';
import { SettingsExporter } from './settings-exporter';
import { SettingsStore } from './settings-store';
import { SETTINGS_MODULES_TAB } from './settings-modules-tab';
import { NgComponentOutlet } from '@angular/common';

export type SettingsTab = 'design' | 'files' | 'connection' | 'shortcuts' | 'data' | 'modules' | 'updates' | 'about';

interface TabEntry {
  id: SettingsTab;
  icon: string;
}

const TABS: readonly TabEntry[] = [
  { id: 'design', icon: 'palette' },
  { id: 'files', icon: 'folder' },
  { id: 'connection', icon: 'plug' },
  { id: 'shortcuts', icon: 'keyboard' },
  { id: 'data', icon: 'database' },
  { id: 'modules', icon: 'puzzle' },
  { id: 'updates', icon: 'refresh-cw' },
  { id: 'about', icon: 'info' },
];

type SwitchKey = 'showHidden' | 'verifyTransfers' | 'notifications' | 'formatOnSave' | 'askDownloadDir';

/** The switches of the Files tab: the settings key and the dictionary row. */
const SWITCHES: readonly { key: SwitchKey; row: string; aria: boolean }[] = [
  { key: 'showHidden', row: 'hidden', aria: false },
  { key: 'verifyTransfers', row: 'verify', aria: true },
  { key: 'notifications', row: 'notify', aria: true },
  { key: 'formatOnSave', row: 'format', aria: true },
  { key: 'askDownloadDir', row: 'askDownload', aria: false },
];

/** The settings overlay: a navigation column of tabs, the open tab's content, the version at the foot. */
@Component({
  selector: 'app-settings-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon, Toggle, Input, Button, SegmentedControl, ShortcutsList, NgComponentOutlet, ReleaseCover],
  template: `
    <div class="backdrop" (pointerdown)="press.press($event)" (click)="press.isBackdropClick($event) && close()">
      <section
        #dialog
        class="panel"
        role="dialog"
        aria-modal="true"
        tabindex="-1"
        data-testid="settings-panel"
        [attr.aria-label]="i18n.t('settingsPanel.title')"
        (keydown)="trap($event)"
        (click)="$event.stopPropagation()"
      >
        <nav class="nav" [attr.aria-label]="i18n.t('settingsPanel.sections')">
          <p class="nav-title">{{ i18n.t('settingsPanel.title') }}</p>
          @for (entry of tabs; track entry.id) {
            <button
              type="button"
              class="nav-item"
              [class.active]="tab() === entry.id"
              [attr.aria-current]="tab() === entry.id ? 'page' : null"
              [attr.data-tab]="entry.id"
              [disabled]="entry.id === 'design' && !design.available"
              [attr.title]="entry.id === 'design' && !design.available ? i18n.t('settingsPanel.designSoon') : null"
              (click)="choose(entry.id)"
            >
              <app-icon [name]="entry.icon" [size]="16" />
              <span>{{ i18n.t('settingsPanel.tabs.' + entry.id) }}</span>
              @if (entry.id === 'updates' && updates.updateAvailable()) {
                <span class="update-badge" data-testid="settings-update-badge" aria-hidden="true"></span>
              }
            </button>
          }
          <p class="version data" [attr.title]="i18n.t('settingsPanel.versionHint')">v.{{ version.current() }}</p>
        </nav>

        <div class="content">
          <header class="content-head">
            <h2 class="content-title" data-testid="settings-tab-title">{{ i18n.t('settingsPanel.tabs.' + tab()) }}</h2>
            <button
              type="button"
              class="close-button"
              [attr.aria-label]="i18n.t('settingsPanel.close')"
              (click)="close()"
            >
              <app-icon name="x" [size]="16" />
            </button>
          </header>

          <div class="content-body">
            @switch (tab()) {
              @case ('files') {
                @for (item of switches; track item.key) {
                  <div class="row">
                    <div class="row-text">
                      <span class="row-name">{{ i18n.t('settingsPanel.' + item.row + '.name') }}</span>
                      <span class="row-desc">{{ i18n.t('settingsPanel.' + item.row + '.desc') }}</span>
                    </div>
                    <app-toggle
                      [attr.data-setting]="item.key"
                      [ariaLabel]="i18n.t('settingsPanel.' + item.row + (item.aria ? '.aria' : '.name'))"
                      [checked]="flag(item.key)"
                      (checkedChange)="setFlag(item.key, $event)"
                    />
                  </div>
                }
                <div class="row">
                  <div class="row-text">
                    <span class="row-name">{{ i18n.t('settingsPanel.parallel.name') }}</span>
                    <span class="row-desc">{{ i18n.t('settingsPanel.parallel.desc') }}</span>
                  </div>
                  <app-input
                    class="number"
                    type="number"
                    data-setting="parallelTransfers"
                    [ariaLabel]="i18n.t('settingsPanel.parallel.name')"
                    [(value)]="parallelText"
                    (change)="commitParallel()"
                  />
                </div>
                <div class="row">
                  <div class="row-text">
                    <span class="row-name">{{ i18n.t('settingsPanel.trash.name') }}</span>
                    <span class="row-desc">{{ i18n.t('settingsPanel.trash.desc') }}</span>
                  </div>
                  <app-input
                    class="number"
                    inputmode="numeric"
                    data-setting="trashDays"
                    [ariaLabel]="i18n.t('settingsPanel.trash.aria')"
                    [(value)]="trashText"
                    (change)="commitTrash()"
                  />
                </div>
                <div class="row stacked">
                  <div class="row-text">
                    <span class="row-name">{{ i18n.t('settingsPanel.localHome.name') }}</span>
                    <span class="row-desc">{{ i18n.t('settingsPanel.localHome.desc') }}</span>
                  </div>
                  <app-input
                    data-setting="localHome"
                    [ariaLabel]="i18n.t('settingsPanel.localHome.name')"
                    [placeholder]="i18n.t('settingsPanel.localHome.placeholder')"
                    [value]="localHomeText()"
                    (valueChange)="setLocalHome($event)"
                  />
                  @if (localHomeMissing()) {
                    <p class="warning" data-testid="local-home-missing">
                      {{ i18n.t('settingsPanel.localHome.missing') }}
                    </p>
                  }
                </div>
                <div class="row stacked">
                  <div class="row-text">
                    <span class="row-name">{{ i18n.t('settingsPanel.editor.name') }}</span>
                    <span class="row-desc">{{ i18n.t('settingsPanel.editor.desc') }}</span>
                  </div>
                  <app-input
                    data-setting="editorApp"
                    [ariaLabel]="i18n.t('settingsPanel.editor.name')"
                    [placeholder]="i18n.t('settingsPanel.editor.placeholder')"
                    [value]="editorText()"
                    (valueChange)="setEditor($event)"
                  />
                </div>
              }
              @case ('connection') {
                <div class="row">
                  <div class="row-text">
                    <span class="row-name">{{ i18n.t('settingsPanel.idle.name') }}</span>
                    <span class="row-desc">{{ i18n.t('settingsPanel.idle.desc') }}</span>
                  </div>
                  <app-input
                    class="number"
                    type="number"
                    data-setting="idleMinutes"
                    [ariaLabel]="i18n.t('settingsPanel.idle.aria')"
                    [(value)]="idleText"
                    (change)="commitIdle()"
                  />
                </div>
              }
              @case ('shortcuts') {
                <app-shortcuts-list />
              }
              @case ('data') {
                <div class="row stacked">
                  <div class="row-text">
                    <span class="row-name">{{ i18n.t('settingsPanel.data.title') }}</span>
                    <span class="row-desc">{{ i18n.t('settingsPanel.data.desc') }}</span>
                  </div>
                  <div class="export">
                    <app-button
                      data-testid="settings-export"
                      [loading]="exporter.status().kind === 'working'"
                      (click)="exporter.export()"
                    >
                      <app-icon name="download" [size]="16" />
                      {{ i18n.t('settingsPanel.data.export') }}
                    </app-button>
                  </div>
                  @switch (exporter.status().kind) {
                    @case ('working') {
                      <p class="note">{{ i18n.t('settingsPanel.data.exporting') }}</p>
                    }
                    @case ('done') {
                      <p class="success" data-testid="settings-export-done">
                        {{ i18n.t('settingsPanel.data.exportedIn') }}
                        <span class="data path" data-testid="settings-export-path">{{ exportPath() }}</span>
                      </p>
                    }
                    @case ('error') {
                      <p class="error" role="alert" data-testid="settings-export-error">{{ exportError() }}</p>
                    }
                  }
                  <p class="note">{{ i18n.t('settingsPanel.data.leftOut') }}</p>
                </div>
              }
              @case ('modules') {
                @if (modulesTab(); as tabContent) {
                  <ng-container *ngComponentOutlet="tabContent" />
                } @else if (!modulesTabLoader) {
                  <p class="note">{{ i18n.t('settingsPanel.modules.notYet') }}</p>
                }
              }
              @case ('updates') {
                <div class="row">
                  <div class="row-text">
                    <span class="row-name">{{ i18n.t('settingsPanel.updates.installed') }}</span>
                  </div>
                  <span class="data">{{ version.current() }}</span>
                </div>
                <div class="row" data-testid="settings-update-status">
                  <div class="row-text">
                    @switch (updates.status().kind) {
                      @case ('checking') {
                        <span class="row-name">{{ i18n.t('settingsPanel.updates.checking') }}</span>
                      }
                      @case ('upToDate') {
                        <span class="row-name">{{ i18n.t('settingsPanel.updates.upToDate') }}</span>
                      }
                      @case ('available') {
                        <span class="row-name">{{
                          i18n.t('settingsPanel.updates.available', { version: availableVersion() })
                        }}</span>
                        <span class="row-desc">{{ i18n.t('settingsPanel.updates.availableNote') }}</span>
                      }
                      @case ('downloading') {
                        <span class="row-name"
                          >{{ i18n.t('settingsPanel.updates.downloading') }}{{ percentText() }}</span
                        >
                      }
                      @case ('ready') {
                        <span class="row-name">{{ i18n.t('settingsPanel.updates.ready') }}</span>
                      }
                      @case ('error') {
                        <span class="row-name">{{ errorMessage() }}</span>
                      }
                    }
                  </div>
                  <app-button
                    data-testid="settings-update-check"
                    [loading]="updates.status().kind === 'checking'"
                    [disabled]="updates.busy()"
                    (click)="updates.checkForUpdates()"
                  >
                    {{ i18n.t('settingsPanel.updates.check') }}
                  </app-button>
                </div>
                @if (updates.status().kind === 'available') {
                  @if (updates.notes(); as notes) {
                    <div class="row">
                      <div class="row-text">
                        <span class="row-name">{{ i18n.t('settingsPanel.updates.notes') }}</span>
                        <span class="row-desc" data-testid="settings-update-notes">{{ notes }}</span>
                      </div>
                    </div>
                  }
                  <div class="row">
                    <app-button data-testid="settings-update-install" (click)="updates.install()">
                      {{ i18n.t('settingsPanel.updates.install') }}
                    </app-button>
                  </div>
                }
                <div class="row">
                  <app-button data-testid="settings-update-log" (click)="updates.revealLog()">
                    {{ i18n.t('settingsPanel.updates.log') }}
                  </app-button>
                </div>
                @for (entry of whatsNew.entries(); track entry.version) {
                  <div class="release" data-testid="settings-release" [attr.data-version]="entry.version">
                    <button
                      type="button"
                      class="release-head"
                      [attr.aria-expanded]="openReleases().has(entry.version)"
                      (click)="toggleRelease(entry.version)"
                    >
                      <span class="data">{{ entry.version }}</span>
                      <span class="release-title">{{ entry.title || '·' }}</span>
                      @if (entry.version === version.current()) {
                        <span class="installed">{{ i18n.t('settingsPanel.updates.installedBadge') }}</span>
                      }
                      <span class="kinds" aria-hidden="true">
                        @for (group of groupsOf(entry); track group.kind) {
                          <span class="kind" [attr.data-kind]="group.kind" [style.flex-grow]="group.count"></span>
                        }
                      </span>
                      <span class="muted">{{ entry.notes.length }}</span>
                    </button>
                    @if (openReleases().has(entry.version)) {
                      <div class="release-body" data-testid="settings-release-body">
                        <app-release-cover class="release-cover" [version]="entry.version" [title]="entry.title" />
                        <p class="muted">{{ releaseDate(entry.date) }}</p>
                        @for (group of groupsOf(entry); track group.kind) {
                          <p class="release-group">
                            {{
                              i18n.t('changelog.group.' + group.kind + (group.count > 1 ? 'Many' : ''), {
                                count: group.count,
                              })
                            }}
                          </p>
                          <ul class="release-notes">
                            @for (note of group.notes; track $index) {
                              <li>{{ note.text }}</li>
                            }
                          </ul>
                        }
                      </div>
                    }
                  </div>
                }
              }
              @case ('about') {
                <div class="row">
                  <div class="row-text">
                    <span class="row-name">{{ i18n.t('settings.language.name') }}</span>
                    <span class="row-desc">{{ i18n.t('settings.language.desc') }}</span>
                  </div>
                  <app-segmented-control
                    data-testid="settings-language"
                    [ariaLabel]="i18n.t('settings.language.name')"
                    [options]="languages()"
                    [value]="i18n.lang()"
                    (valueChange)="setLang($event)"
                  />
                </div>
                <div class="about">
                  <p class="product">Velmar</p>
                  <p class="data">{{ i18n.t('settingsPanel.about.version', { version: version.current() }) }}</p>
                  <p class="muted" data-testid="settings-os">
                    {{ i18n.t('settingsPanel.about.system', { os: os.text() }) }}
                  </p>
                </div>
                <div class="row">
                  <div class="row-text">
                    <span class="row-desc">{{ i18n.t('settingsPanel.about.reportDesc') }}</span>
                  </div>
                  <app-button variant="ghost" data-testid="settings-report" (click)="reports.open()">
                    <app-icon name="bug" [size]="14" /> {{ i18n.t('settingsPanel.about.report') }}
                  </app-button>
                </div>
                @if (author.url()) {
                  <div class="row">
                    <app-button variant="ghost" data-testid="settings-author" (click)="author.open()">
                      <app-icon name="external-link" [size]="14" /> {{ i18n.t('settingsPanel.about.author') }}
                    </app-button>
                  </div>
                }
              }
            }
          </div>
        </div>
      </section>
    </div>
  `,
  styles: `
    .backdrop {
      position: fixed;
      inset: 0;
      z-index: 100;
      display: grid;
      place-items: center;
      padding: var(--space-lg);
      background: rgb(0 0 0 / 0.45);
    }
    .panel {
      display: grid;
      grid-template-columns: 200px 1fr;
      width: min(860px, 100%);
      height: min(600px, 86vh);
      overflow: hidden;
      border: 1px solid var(--border);
      border-radius: var(--radius-lg);
      background: var(--elev-1);
      box-shadow: var(--shadow-md);
      outline: none;
    }
    .nav {
      display: flex;
      flex-direction: column;
      gap: 2px;
      padding: var(--space-md) var(--space-xs);
      border-right: 1px solid var(--border);
      background: var(--elev-0);
    }
    .nav-title {
      margin: 0 var(--space-xs) var(--space-sm);
      font-weight: 700;
    }
    .update-badge {
      width: 7px;
      height: 7px;
      border-radius: 50%;
      margin-left: auto;
      background: var(--accent);
    }
    .nav-item {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      padding: 6px var(--space-xs);
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .nav-item:not(:disabled):hover {
      background: var(--state-hover);
      color: var(--text);
    }
    .nav-item.active {
      background: var(--state-selected);
      color: var(--text);
    }
    .nav-item:disabled {
      opacity: 0.5;
      cursor: default;
    }
    .version {
      margin: auto var(--space-xs) 0;
      color: var(--text-faint);
      font-size: 12px;
    }
    .content {
      display: flex;
      flex-direction: column;
      min-width: 0;
    }
    .content-head {
      display: flex;
      align-items: center;
      padding: var(--space-md) var(--space-lg) var(--space-xs);
    }
    .content-title {
      flex: 1;
      margin: 0;
      font-size: 17px;
    }
    .content-body {
      flex: 1;
      overflow: auto;
      padding: 0 var(--space-lg) var(--space-lg);
    }
    .row {
      display: flex;
      align-items: center;
      gap: var(--space-md);
      padding: var(--space-sm) 0;
      border-bottom: 1px solid var(--border);
    }
    .row.stacked {
      flex-direction: column;
      align-items: stretch;
      gap: var(--space-xs);
    }
    .row-text {
      display: flex;
      flex: 1;
      flex-direction: column;
      gap: 2px;
    }
    .row-name {
      font-weight: 500;
    }
    .row-desc,
    .note,
    .muted {
      color: var(--text-muted);
      font-size: 13px;
    }
    .number {
      width: 88px;
    }
    .warning,
    .success,
    .error {
      margin: 0;
      font-size: 13px;
    }
    .warning {
      color: var(--warning);
    }
    .success {
      color: var(--success);
    }
    .error {
      color: var(--danger);
      word-break: break-word;
    }
    .path {
      color: var(--text);
      user-select: text;
      word-break: break-all;
    }
    .release-head {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      width: 100%;
      padding: var(--space-2xs) 0;
      border: 0;
      background: none;
      color: inherit;
      font: inherit;
      text-align: left;
      cursor: pointer;
    }
    .release-title {
      font-weight: 600;
    }
    .installed {
      padding: 0 6px;
      border-radius: 999px;
      background: var(--accent);
      color: #fff;
      font-size: 11px;
    }
    .kinds {
      display: flex;
      flex: 1;
      gap: 2px;
      height: 4px;
    }
    .kind[data-kind='new'] {
      background: var(--accent);
    }
    .kind[data-kind='better'] {
      background: var(--warning);
    }
    .kind[data-kind='fixed'] {
      background: var(--text-faint);
    }
    .release-cover {
      height: 80px;
      border-radius: var(--radius-sm);
    }
    .release-group {
      margin: var(--space-xs) 0 0;
      font-weight: 600;
    }
    .release-notes {
      margin: 0;
      padding-left: var(--space-md);
    }
    .about p {
      margin: var(--space-2xs) 0;
    }
    .about {
      padding-top: var(--space-md);
    }
    .product {
      font-size: 20px;
      font-weight: 900;
    }
  `,
})
export class SettingsPanel {
  protected readonly store = inject(SettingsStore);
  protected readonly i18n = inject(I18nService);
  protected readonly exporter = inject(SettingsExporter);
  protected readonly version = inject(AppVersion);
  protected readonly os = inject(OsLabel);
  protected readonly author = inject(AuthorLink);
  protected readonly design = inject(DESIGN_MODE);
  protected readonly updates = inject(UpdateService);
  protected readonly reports = inject(ReportService);
  protected readonly whatsNew = inject(WhatsNewService);
  /** The version history's rows that are unfolded; several may be. */
  protected readonly openReleases = signal<ReadonlySet<string>>(new Set());
  protected readonly availableVersion = computed(() => {
    const status = this.updates.status();
    return status.kind === 'available' ? status.version : '';
  });
  protected readonly errorMessage = computed(() => {
    const status = this.updates.status();
    return status.kind === 'error' ? status.message : '';
  });
  protected readonly percentText = computed(() => {
    const percent = downloadPercent(this.updates.status());
    return percent === null ? '' : ` ${percent} %`;
  });

  protected readonly tabs = TABS;
  protected readonly modulesTabLoader = inject(SETTINGS_MODULES_TAB);
  /** The modules area's tab, loaded the first time the tab is chosen. */
  protected readonly modulesTab = signal<Type<unknown> | null>(null);
  protected readonly switches = SWITCHES;
  protected readonly tab = signal<SettingsTab>('files');

  protected readonly languages = computed<SegmentOption<Lang>[]>(() => [
    { value: 'fr', label: this.i18n.t('settings.french') },
    { value: 'en', label: this.i18n.t('settings.english') },
  ]);

  // What the number fields show while typed; stored (and shown back cleaned) when the field is left or Enter pressed.
  protected readonly parallelText = linkedSignal(() => String(this.store.parallelTransfers()));
  protected readonly trashText = linkedSignal(() => String(this.store.trashDays()));
  protected readonly idleText = linkedSignal(() => String(this.store.idleMinutes()));
  protected readonly localHomeText = linkedSignal(() => this.store.localHome());
  protected readonly editorText = linkedSignal(() => this.store.editorApp());

  protected readonly exportPath = computed(() => {
    const status = this.exporter.status();
    return status.kind === 'done' ? status.path : '';
  });
  protected readonly exportError = computed(() => {
    const status = this.exporter.status();
    return status.kind === 'error' ? status.message : '';
  });

  /** The local start folder is set but is not a folder; checked while the Files tab is shown. */
  protected readonly localHomeMissing = signal(false);
  #localHomeCheck = 0;

  private readonly dialog = viewChild<ElementRef<HTMLElement>>('dialog');
  protected readonly press = new BackdropPress();

  protected trap(event: KeyboardEvent): void {
    const dialog = this.dialog()?.nativeElement;
    if (dialog) trapTab(dialog, event);
  }

  constructor() {
    const leave = inject(ModalStack).push({ dismissible: () => true, dismiss: () => this.close() });
    const host = inject(ElementRef).nativeElement as HTMLElement;
    const document = host.ownerDocument;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    let release = () => {};
    inject(DestroyRef).onDestroy(() => {
      leave();
      release();
      if (before?.isConnected) before.focus();
    });
    afterNextRender(() => {
      release = inertOutside(host);
      this.dialog()?.nativeElement.focus();
    });

    effect(() => {
      if (this.tab() === 'files') void this.#checkLocalHome(this.store.localHome().trim());
    });
  }

  protected choose(tab: SettingsTab): void {
    // Design mode is a column of its own beside the window, not a tab of this panel.
    if (tab === 'design') {
      if (!this.design.available) return;
      this.store.closePanel();
      this.design.start();
      return;
    }
    this.tab.set(tab);
    if (tab === 'modules' && this.modulesTabLoader && !this.modulesTab()) {
      void this.modulesTabLoader().then((component) => this.modulesTab.set(component));
    }
  }

  protected close(): void {
    this.store.closePanel();
  }

  protected toggleRelease(version: string): void {
    this.openReleases.update((open) => toggledIn(open, version));
  }

  protected groupsOf(entry: ReleaseEntry): NoteGroup[] {
    return groupNotes(entry.notes);
  }

  protected releaseDate(date: string): string {
    return longDate(date, this.i18n.shownLang());
  }

  protected flag(key: SwitchKey): boolean {
    return this.store.settings()[key];
  }

  protected setFlag(key: SwitchKey, value: boolean): void {
    this.store.update({ [key]: value } as Partial<Settings>);
  }

  protected commitParallel(): void {
    this.#commit(this.parallelText, 'parallelTransfers', parallelFromInput(this.parallelText()));
  }

  protected commitTrash(): void {
    this.#commit(this.trashText, 'trashDays', trashDaysFromInput(this.trashText()));
  }

  protected commitIdle(): void {
    this.#commit(this.idleText, 'idleMinutes', idleMinutesFromInput(this.idleText()));
  }

  protected setLocalHome(text: string): void {
    this.localHomeText.set(text);
    this.store.update({ localHome: text.trim() });
  }

  protected setEditor(text: string): void {
    this.editorText.set(text);
    this.store.update({ editorApp: text });
  }

  protected setLang(lang: Lang | undefined): void {
    if (lang) void this.i18n.use(lang);
  }

  #commit(field: WritableSignal<string>, key: keyof Settings, value: number): void {
    this.store.update({ [key]: value } as Partial<Settings>);
    // The field shows what was stored, also when the value did not change (typing 400 over 365).
    field.set(String(value));
  }

  async #checkLocalHome(path: string): Promise<void> {
    const check = ++this.#localHomeCheck;
    if (path === '') {
      this.localHomeMissing.set(false);
      return;
    }
    const usable = await isLocalFolder(path);
    // A field changed again meanwhile has its own check under way.
    if (check === this.#localHomeCheck) this.localHomeMissing.set(!usable);
  }
}
