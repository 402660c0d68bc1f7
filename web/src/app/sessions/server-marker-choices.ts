// The environment and guard markers of a server, each with the hint of the chosen one: the same in the connect
// form's advanced options and in the profile dialog.
import { ChangeDetectionStrategy, Component, computed, model } from '@angular/core';
import { ChoiceGroup } from './choice-group';
import { ENVIRONMENTS, PROTECTIONS, hintOf } from './server-markers';

@Component({
  selector: 'app-server-marker-choices',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ChoiceGroup],
  template: `
    <span class="caption">Environnement</span>
    <app-choice-group ariaLabel="Environnement" [choices]="environments" [(value)]="environment" />
    <p class="hint">{{ environmentHint() }}</p>
    <span class="caption">Garde-fou</span>
    <app-choice-group ariaLabel="Garde-fou" [choices]="protections" [(value)]="protection" />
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

  protected readonly environments = ENVIRONMENTS;
  protected readonly protections = PROTECTIONS;
  protected readonly environmentHint = computed(() => hintOf(ENVIRONMENTS, this.environment()));
  protected readonly protectionHint = computed(() => hintOf(PROTECTIONS, this.protection()));
}
