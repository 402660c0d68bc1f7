// The environment and guard markers of a server, each with the hint of the chosen one: the same in the connect
// form's advanced options and in the profile dialog.
import { ChangeDetectionStrategy, Component, computed, inject, model } from '@angular/core';
import { I18nService } from '../core/i18n/i18n.service';
import { ChoiceGroup, type Choice } from './choice-group';
import { ENVIRONMENTS, PROTECTIONS, hintOf, type MarkerChoice } from './server-markers';

@Component({
  selector: 'app-server-marker-choices',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ChoiceGroup],
  template: `
    <span class="caption">{{ i18n.t('advanced.environment') }}</span>
    <app-choice-group
      [ariaLabel]="i18n.t('advanced.environment')"
      [choices]="environments()"
      [value]="environment()"
      (valueChange)="environment.set($event)"
    />
    <p class="hint">{{ environmentHint() }}</p>
    <span class="caption">{{ i18n.t('advanced.protection') }}</span>
    <app-choice-group
      [ariaLabel]="i18n.t('advanced.protection')"
      [choices]="protections()"
      [value]="protection()"
      (valueChange)="protection.set($event)"
    />
    <p class="hint">{{ protectionHint() }}</p>
  `,
  styles: `
    /* The captions, choices and hints sit in the owner's own column, spaced like its other parts. */
    :host {
      display: contents;
    }
    .caption {
      color: var(--text-muted);
      font-size: 12px;
    }
    .hint {
      margin: 0;
      color: var(--text-faint);
      font-size: 12px;
    }
  `,
})
export class ServerMarkerChoices {
  readonly environment = model<string | null>(null);
  readonly protection = model<string | null>(null);

  protected readonly i18n = inject(I18nService);

  protected readonly environments = computed(() => this.#translated(ENVIRONMENTS));
  protected readonly protections = computed(() => this.#translated(PROTECTIONS));
  protected readonly environmentHint = computed(() => this.i18n.t(hintOf(ENVIRONMENTS, this.environment())));
  protected readonly protectionHint = computed(() => this.i18n.t(hintOf(PROTECTIONS, this.protection())));

  #translated(choices: readonly MarkerChoice[]): Choice<string | null>[] {
    return choices.map((choice) => ({ value: choice.value, label: this.i18n.t(choice.label), tone: choice.tone }));
  }
}
