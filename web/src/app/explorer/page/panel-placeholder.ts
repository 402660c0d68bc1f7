// What a dock panel shows while its feature is not part of this version.
import { ChangeDetectionStrategy, Component, input } from '@angular/core';

@Component({
  selector: 'app-panel-placeholder',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<p class="placeholder">{{ text() }}</p>`,
  styles: `
    :host {
      display: grid;
      place-items: center;
      height: 100%;
      padding: var(--space-md);
    }
    .placeholder {
      margin: 0;
      max-width: 32ch;
      color: var(--text-faint);
      font-size: 12px;
      text-align: center;
    }
  `,
})
export class PanelPlaceholder {
  readonly text = input.required<string>();
}
