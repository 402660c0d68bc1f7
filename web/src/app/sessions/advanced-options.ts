// The per-server options of the connect form: the key file, and the environment and guard markers.
import { ChangeDetectionStrategy, Component, input, model, output } from '@angular/core';
import { TextField } from '../core/forms/text-field';
import { ENVIRONMENTS, PROTECTIONS, hintOf, type MarkerChoice } from './server-markers';

@Component({
  selector: 'app-advanced-options',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [TextField],
  template: `
    @if (showKeyField()) {
      <section class="group">
        <h3 class="heading">Authentification</h3>
        <app-text-field
          label="Clé SSH"
          placeholder="~/.ssh/id_ed25519"
          hint="Vide = détection automatique (~/.ssh)"
          [(value)]="keyPath"
        />
      </section>
    }
    <section class="group">
      <h3 class="heading">Ce serveur</h3>
      <span class="caption">Environnement</span>
      <div class="tiles" role="radiogroup" aria-label="Environnement">
        @for (choice of environments; track choice.label) {
          <button
            type="button"
            role="radio"
            class="tile"
            [class.danger]="choice.tone === 'danger'"
            [attr.aria-checked]="choice.value === environment()"
            [attr.data-value]="choice.value ?? 'none'"
            (click)="environmentChange.emit(choice.value)"
          >
            {{ choice.label }}
          </button>
        }
      </div>
      <p class="hint">{{ hint(environments, environment()) }}</p>
      <span class="caption">Garde-fou</span>
      <div class="tiles" role="radiogroup" aria-label="Garde-fou">
        @for (choice of protections; track choice.label) {
          <button
            type="button"
            role="radio"
            class="tile"
            [attr.aria-checked]="choice.value === protection()"
            [attr.data-value]="choice.value ?? 'none'"
            (click)="protectionChange.emit(choice.value)"
          >
            {{ choice.label }}
          </button>
        }
      </div>
      <p class="hint">{{ hint(protections, protection()) }}</p>
    </section>
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      gap: var(--space-md);
    }
    .group {
      display: flex;
      flex-direction: column;
      gap: var(--space-xs);
    }
    .heading {
      margin: 0;
      font-size: 12px;
      font-weight: 700;
      letter-spacing: 0.04em;
      text-transform: uppercase;
      color: var(--text-faint);
    }
    .caption {
      color: var(--text-muted);
      font-size: 12px;
    }
    .tiles {
      display: flex;
      flex-wrap: wrap;
      gap: var(--space-2xs);
    }
    .tile {
      padding: 5px var(--space-sm);
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: transparent;
      color: var(--text);
      font: inherit;
      cursor: pointer;
    }
    .tile[aria-checked='true'] {
      border-color: var(--accent);
      background: var(--state-selected);
    }
    .tile.danger[aria-checked='true'] {
      border-color: var(--danger);
      color: var(--danger);
    }
    .hint {
      margin: 0;
      color: var(--text-faint);
      font-size: 12px;
    }
  `,
})
export class AdvancedOptions {
  readonly showKeyField = input(false);
  readonly keyPath = model('');
  readonly environment = input<string | null>(null);
  readonly protection = input<string | null>(null);
  readonly environmentChange = output<string | null>();
  readonly protectionChange = output<string | null>();

  protected readonly environments = ENVIRONMENTS;
  protected readonly protections = PROTECTIONS;

  protected hint(choices: readonly MarkerChoice[], value: string | null): string {
    return hintOf(choices, value);
  }
}
