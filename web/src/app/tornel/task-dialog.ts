// Where a script's task lives and when it runs: a cadence or a single date, its arguments and variables. The dialog
// computes and checks; the page writes, and hands back a refused write's error, so what was typed stays.
import { ChangeDetectionStrategy, Component, computed, effect, inject, input, output, signal } from '@angular/core';
import { Button } from '../core/forms/button';
import { Modal } from '../core/forms/modal';
import { TextField } from '../core/forms/text-field';
import type { TextParams } from '../core/i18n/dictionary';
import { I18nService } from '../core/i18n/i18n.service';
import { DIALOG_STYLES } from './panel-styles';
import { argsFault, onceExpression, type TaskVar } from './crontab-model';
import { describeSchedule, explainFields } from './schedule';
import {
  DEFAULT_EXPRESSION,
  PRESETS,
  cellsOf,
  defaultOnce,
  fieldCount,
  keptVars,
  localInput,
  locationFault,
  onceFault,
  parseLocalInput,
  varFaults,
  withCell,
} from './task-rules';

export interface TaskScript {
  path: string;
  name: string;
  folder: string;
}

export interface TaskResult {
  expression: string;
  path: string;
  args: string;
  once: number | null;
  vars: TaskVar[];
  /** The result asks for a crontab line. */
  schedule: boolean;
}

const CELL_KEYS = ['cronMin', 'cronHour', 'cronDay', 'cronMonth', 'cronWeekday'] as const;

@Component({
  selector: 'app-task-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Modal, TextField, Button],
  template: `
    <app-modal
      size="md"
      icon="clock"
      data-testid="task-dialog"
      [title]="t('title', { name: script().name })"
      [subtitle]="t('subtitle')"
      (closed)="cancel.emit()"
    >
      <form class="fields" (submit)="$event.preventDefault(); confirm()">
        <app-text-field
          data-testid="task-path"
          [label]="t('location')"
          placeholder="/opt/scripts/db/backup.sh"
          [hint]="t('locationHint')"
          [(value)]="taskPath"
        />
        @if (pathError(); as error) {
          <p class="error" data-testid="task-path-error">{{ error }}</p>
        } @else if (moved()) {
          <p class="note">
            {{ t('willMove') }} <code>{{ script().path }}</code>
          </p>
        }
        <!-- The field is one line: a pasted or dropped line feed is refused aloud, not dropped. -->
        <div
          class="args"
          (paste)="refuseLineFeed($event, $event.clipboardData)"
          (drop)="refuseLineFeed($event, $event.dataTransfer)"
          (input)="lineFeedRefused.set(false)"
        >
          <app-text-field
            data-testid="task-args"
            [label]="t('argsLabel')"
            placeholder="--env staging"
            [hint]="t('argsHint')"
            [(value)]="taskArgs"
          />
        </div>
        @if (argsError(); as error) {
          <p class="error" role="alert" data-testid="task-args-error">{{ error }}</p>
        }

        <section class="vars">
          <button type="button" class="link" data-testid="task-vars-toggle" (click)="toggleVars()">
            {{ t('varsTitle') }} · {{ varsCountText() }}
          </button>
          @if (varsOpen()) {
            <p class="note">{{ t('varsWhy') }}</p>
            @for (row of taskVars(); track $index; let i = $index) {
              <div class="var-row" data-testid="task-var">
                <input
                  [attr.aria-label]="t('varsName')"
                  [placeholder]="t('varsName')"
                  data-testid="task-var-name"
                  [value]="row.name"
                  (input)="setVar(i, 'name', $any($event.target).value)"
                />
                <input
                  [attr.aria-label]="t('varsValue')"
                  [placeholder]="t('varsValue')"
                  data-testid="task-var-value"
                  [type]="shown().has(i) ? 'text' : 'password'"
                  [value]="row.value"
                  (input)="setVar(i, 'value', $any($event.target).value)"
                />
                <button type="button" class="link" (click)="toggleShown(i)">
                  {{ shown().has(i) ? t('varsHide') : t('varsShow') }}
                </button>
                <button type="button" class="link" [attr.title]="t('varsRemove')" (click)="removeVar(i)">×</button>
                @if (varErrors()[i]; as error) {
                  <p class="error" data-testid="task-var-error">{{ t(error) }}</p>
                }
              </div>
            }
            <button type="button" class="link" data-testid="task-var-add" (click)="addVar()">{{ t('varsAdd') }}</button>
            <p class="warn">{{ t('varsClear') }}</p>
          }
        </section>

        <div class="modes" role="radiogroup">
          <button
            type="button"
            data-testid="task-mode-repeat"
            [class.on]="mode() === 'repeat'"
            [attr.aria-pressed]="mode() === 'repeat'"
            (click)="mode.set('repeat')"
          >
            {{ t('modeRepeat') }}
          </button>
          <button
            type="button"
            data-testid="task-mode-once"
            [class.on]="mode() === 'once'"
            [attr.aria-pressed]="mode() === 'once'"
            (click)="mode.set('once')"
          >
            {{ t('modeOnce') }}
          </button>
        </div>

        @if (mode() === 'once') {
          <label class="once">
            {{ t('onceLabel') }}
            <input
              type="datetime-local"
              data-testid="task-once"
              [value]="onceAt()"
              (input)="onceAt.set($any($event.target).value)"
            />
          </label>
          <p class="note">{{ t('onceHint') }}</p>
          @if (onceError(); as error) {
            <p class="error" data-testid="task-once-error">{{ error }}</p>
          }
        } @else {
          <div class="presets" [attr.aria-label]="t('cadence')">
            @for (preset of presets; track preset) {
              <button
                type="button"
                data-testid="task-preset"
                [attr.data-expression]="preset"
                [class.on]="cronExpr().trim() === preset"
                [attr.aria-pressed]="cronExpr().trim() === preset"
                (click)="pickPreset(preset)"
              >
                {{ phrase(preset) }}
              </button>
            }
          </div>
          <div class="cells" [attr.aria-label]="t('when')">
            @for (key of cellKeys; track key; let i = $index) {
              <label [attr.title]="t(key + 'Hint')">
                {{ t(key) }}
                <input
                  [attr.data-testid]="'task-cell-' + i"
                  [value]="cells()[i]"
                  (input)="typeCell(i, $any($event.target).value)"
                />
              </label>
            }
            <button type="button" class="link" (click)="cronHelp.set(!cronHelp())">
              {{ cronHelp() ? t('hide') : t('understand') }}
            </button>
          </div>
          @if (cronHelp()) {
            <ul class="help">
              @for (line of explained(); track $index) {
                <li>{{ line }}</li>
              }
              <li>{{ t('syntaxHint', { star: '*', step: '*/5', list: '1,15', range: '1-5' }) }}</li>
            </ul>
          }
        }

        <div class="status" data-testid="task-status">
          @switch (statusKind()) {
            @case ('once') {
              <p>{{ t('onceAt', { when: onceWhen() }) }}</p>
            }
            @case ('fields') {
              <p class="error">{{ t('fiveFields') }}</p>
            }
            @case ('keeps') {
              <p>{{ t('keepsSchedule') }}</p>
            }
            @case ('none') {
              <p>{{ t('noCadence') }}</p>
            }
            @case ('phrase') {
              <p>
                <strong>{{ phrase(cronExpr()) }}</strong>
              </p>
            }
            @default {
              <p>{{ t('oddCadence') }}</p>
            }
          }
          <p class="line">
            {{ t('cronLine') }} <code data-testid="task-line">{{ linePreview() }}</code>
          </p>
        </div>

        @if (error(); as text) {
          <p class="error" role="alert" data-testid="task-error">{{ text }}</p>
        }

        <div class="actions">
          @if (expression() !== null) {
            <app-button variant="danger" data-testid="task-remove" [disabled]="busy()" (click)="remove.emit()">
              {{ t('unschedule') }}
            </app-button>
          }
          <span class="spacer"></span>
          <app-button variant="ghost" data-testid="task-cancel" (click)="cancel.emit()">{{ t('cancel') }}</app-button>
          <app-button data-testid="task-save" type="submit" [disabled]="!valid() || busy()" [loading]="busy()">
            {{ primaryText() }}
          </app-button>
        </div>
      </form>
    </app-modal>
  `,
  styles: [
    DIALOG_STYLES,
    `
      .args {
        display: contents;
      }
      .note,
      .warn {
        margin: 0;
        color: var(--text-muted);
        font-size: 12px;
      }
      .warn {
        color: var(--warning, #d4a72c);
      }
      .link {
        border: 0;
        background: none;
        color: var(--accent);
        cursor: pointer;
        font: inherit;
        font-size: 12px;
        padding: 0;
        text-align: left;
      }
      .var-row {
        display: flex;
        flex-wrap: wrap;
        align-items: center;
        gap: 6px;
      }
      .modes,
      .presets {
        display: flex;
        flex-wrap: wrap;
        gap: 6px;
      }
      .modes button,
      .presets button {
        padding: 3px 8px;
        border: 1px solid var(--border);
        border-radius: var(--radius-sm);
        background: none;
        color: var(--text);
        cursor: pointer;
        font-size: 12px;
      }
      .modes button.on,
      .presets button.on {
        border-color: var(--accent);
        background: color-mix(in srgb, var(--accent) 16%, transparent);
      }
      .cells {
        display: flex;
        align-items: end;
        gap: 6px;
      }
      .cells label {
        display: flex;
        flex-direction: column;
        font-size: 11px;
        color: var(--text-muted);
      }
      .cells input {
        width: 5em;
        font-family: var(--font-mono);
      }
      .help {
        margin: 0;
        padding-left: 1.2em;
        font-size: 12px;
      }
      .status p {
        margin: 0;
        font-size: 12px;
      }
      .line code {
        font-family: var(--font-mono);
        word-break: break-all;
      }
      .actions {
        display: flex;
        gap: 6px;
      }
      .spacer {
        flex: 1;
      }
    `,
  ],
})
export class TaskDialog {
  readonly script = input.required<TaskScript>();
  /** The current task's expression, or null when the script has none. */
  readonly expression = input<string | null>(null);
  readonly args = input('');
  readonly once = input<number | null>(null);
  readonly vars = input<readonly TaskVar[]>([]);
  readonly root = input('');
  /** The server's offset east of UTC, for the one-shot line. */
  readonly serverOffset = input<number | null>(null);
  /** A write the page could not make; the dialog keeps its input. */
  readonly error = input<string | null>(null);
  readonly busy = input(false);
  readonly save = output<TaskResult>();
  readonly remove = output<void>();
  readonly cancel = output<void>();

  readonly #i18n = inject(I18nService);
  protected readonly presets = PRESETS;
  protected readonly cellKeys = CELL_KEYS;

  readonly cronExpr = signal(DEFAULT_EXPRESSION);
  readonly taskPath = signal('');
  readonly taskArgs = signal('');
  /** A line feed was refused from the arguments, until they are typed again. */
  protected readonly lineFeedRefused = signal(false);
  readonly taskVars = signal<TaskVar[]>([]);
  readonly varsOpen = signal(false);
  readonly shown = signal<ReadonlySet<number>>(new Set());
  readonly mode = signal<'repeat' | 'once'>('repeat');
  readonly onceAt = signal('');
  readonly cronHelp = signal(false);

  constructor() {
    // The inputs fill the fields once, when they are set; typing then owns them.
    effect(() => {
      const script = this.script();
      const once = this.once();
      this.cronExpr.set(this.expression() ?? DEFAULT_EXPRESSION);
      this.taskPath.set(script.path);
      this.taskArgs.set(this.args());
      this.taskVars.set(this.vars().map((v) => ({ ...v })));
      this.varsOpen.set(this.vars().length > 0);
      this.mode.set(once !== null ? 'once' : 'repeat');
      this.onceAt.set(localInput(once ?? defaultOnce(Date.now())));
    });
  }

  protected t(key: string, params?: TextParams): string {
    return this.#i18n.t(`tornel.task.${key}`, params);
  }

  protected phrase(expression: string): string | null {
    return describeSchedule(expression, this.#i18n.lang());
  }

  protected readonly cells = computed(() => cellsOf(this.cronExpr()));
  protected readonly explained = computed(() =>
    explainFields(this.cronExpr(), this.#i18n.lang()).map((field) => `${field.label} ${field.value} : ${field.says}`),
  );
  protected readonly pathError = computed(() => {
    const fault = locationFault(this.taskPath(), this.root());
    return fault === null ? null : this.t(fault, { root: this.root() });
  });
  protected readonly moved = computed(() => this.taskPath().trim() !== this.script().path);
  protected readonly varErrors = computed(() => varFaults(this.taskVars()));
  /** Only what would leave the line unable to run is refused here; the write words the rest. */
  protected readonly argsError = computed(() => {
    if (this.lineFeedRefused()) return this.t('argsLineFeed');
    return argsFault(this.taskArgs()) === 'quote' ? this.#i18n.t('tornel.line.quote') : null;
  });
  protected readonly onceError = computed(() => {
    const fault = onceFault(this.onceAt(), Date.now());
    return fault === null ? null : this.t(fault);
  });
  protected readonly varsCountText = computed(() => {
    const n = this.taskVars().length;
    return n === 0 ? this.t('varsAdd') : n === 1 ? this.t('varsCountOne') : this.t('varsCount', { n });
  });
  protected readonly onceWhen = computed(() => {
    const text = this.onceAt();
    if (parseLocalInput(text) === null) return '—';
    return this.t('onceWhen', { date: text.slice(0, 10), when: text.slice(11, 16) });
  });
  protected readonly statusKind = computed(() => {
    if (this.mode() === 'once') return 'once';
    const count = fieldCount(this.cronExpr());
    if (count === 0) return this.expression() !== null ? 'keeps' : 'none';
    if (count !== 5) return 'fields';
    return this.phrase(this.cronExpr()) !== null ? 'phrase' : 'odd';
  });
  /** The expression the line will carry: the one-shot date's on the server's clock, else the cadence. */
  readonly #lineExpression = computed(() => {
    if (this.mode() !== 'once') return this.cronExpr().trim();
    const at = parseLocalInput(this.onceAt());
    return at === null ? '' : onceExpression(new Date(at), this.serverOffset());
  });
  protected readonly linePreview = computed(() =>
    [this.#lineExpression(), this.taskPath().trim(), this.taskArgs().trim()].filter((part) => part !== '').join(' '),
  );
  readonly #asksSchedule = computed(() =>
    this.mode() === 'once' ? this.onceError() === null : fieldCount(this.cronExpr()) === 5,
  );
  readonly valid = computed(() => {
    if (this.pathError() !== null || this.argsError() !== null) return false;
    if (this.varErrors().some((fault) => fault !== null)) return false;
    if (this.mode() === 'once') return this.onceError() === null;
    const count = fieldCount(this.cronExpr());
    return count === 0 || count === 5;
  });
  protected readonly primaryText = computed(() => {
    if (!this.#asksSchedule()) return this.t('save');
    return this.moved() ? this.t('moveAndSchedule') : this.t('schedule');
  });

  protected pickPreset(preset: string): void {
    this.cronExpr.set(this.cronExpr().trim() === preset ? '' : preset);
  }

  protected typeCell(index: number, typed: string): void {
    this.cronExpr.set(withCell(this.cronExpr(), index, typed));
  }

  protected refuseLineFeed(event: Event, data: DataTransfer | null): void {
    if (!/[\r\n]/.test(data?.getData('text/plain') ?? '')) return;
    event.preventDefault();
    this.lineFeedRefused.set(true);
  }

  protected toggleVars(): void {
    if (!this.varsOpen() && this.taskVars().length === 0) this.addVar();
    this.varsOpen.set(!this.varsOpen() || this.taskVars().length === 0);
  }

  protected addVar(): void {
    this.taskVars.update((rows) => [...rows, { name: '', value: '' }]);
    this.varsOpen.set(true);
  }

  protected setVar(index: number, field: 'name' | 'value', text: string): void {
    this.taskVars.update((rows) => rows.map((row, i) => (i === index ? { ...row, [field]: text } : row)));
  }

  protected toggleShown(index: number): void {
    const next = new Set(this.shown());
    if (!next.delete(index)) next.add(index);
    this.shown.set(next);
  }

  /** The other rows keep whether their value is shown. */
  protected removeVar(index: number): void {
    this.taskVars.update((rows) => rows.filter((_, i) => i !== index));
    this.shown.set(new Set([...this.shown()].filter((i) => i !== index).map((i) => (i > index ? i - 1 : i))));
  }

  confirm(): void {
    if (!this.valid() || this.busy()) return;
    const once = this.mode() === 'once' ? parseLocalInput(this.onceAt()) : null;
    this.save.emit({
      expression: this.#lineExpression(),
      path: this.taskPath().trim(),
      args: this.taskArgs().trim(),
      once,
      vars: keptVars(this.taskVars()),
      schedule: this.#asksSchedule(),
    });
  }
}
