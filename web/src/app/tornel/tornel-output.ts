// The Output panel: the run console, with the followed log's bar above it.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { RunConsole } from './run-console';
import { TornelPageState } from './tornel-page-state';

const fileName = (path: string): string => path.slice(path.lastIndexOf('/') + 1);

@Component({
  selector: 'app-tornel-output',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RunConsole],
  host: { 'data-testid': 'tornel-output' },
  template: `
    @if (!state.canExecute() && state.session()) {
      <p class="muted">{{ state.t('out.noOutputFtp') }}</p>
    } @else {
      @if (state.followed(); as log) {
        <div class="bar" data-testid="tornel-log-bar">
          <span>{{ state.t('out.logOf', { name: name(log.script) }) }}</span>
          @if (state.followLive()) {
            <span class="live" data-testid="tornel-log-live">{{ state.t('out.live') }}</span>
          }
          <button type="button" (click)="state.stopFollowing()">{{ state.t('out.logStop') }}</button>
        </div>
      }
      @if (state.consoleText().id === 'none') {
        <p class="muted">{{ state.t('out.nothing') }}</p>
      }
      <app-run-console
        class="console"
        [runId]="state.consoleText().id"
        [text]="state.consoleText().text"
        (resized)="state.resize($event.cols, $event.rows)"
      />
    }
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
      font-size: 12px;
    }
    .bar {
      display: flex;
      gap: 8px;
      align-items: center;
      padding: 4px 8px;
      border-bottom: 1px solid var(--border);
    }
    .live {
      color: var(--success, #30a46c);
    }
    .live::before {
      content: '';
      display: inline-block;
      width: 6px;
      height: 6px;
      margin-right: 4px;
      border-radius: 50%;
      background: currentColor;
    }
    .muted {
      margin: 4px 8px;
      color: var(--text-muted);
    }
    .console {
      flex: 1;
      min-height: 0;
    }
  `,
})
export class TornelOutput {
  protected readonly state = inject(TornelPageState);
  protected name = fileName;
}
