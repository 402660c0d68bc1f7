// What a connected tab shows until the explorer takes this place: the folder it is in, its entries, and the basic
// folder actions of the remote session.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { Icon } from '../core/controls/icon';
import { DialogService } from '../core/dialogs/dialog-service';
import { RemoteSession } from './remote-session';

@Component({
  selector: 'app-session-workspace',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [Icon],
  template: `
    <section class="workspace" data-testid="session-workspace">
      <header class="bar">
        <button
          type="button"
          class="tool"
          aria-label="Dossier parent"
          [disabled]="remote.atRoot()"
          (click)="remote.navigateUp()"
        >
          <app-icon name="arrow-up" [size]="14" />
        </button>
        <button type="button" class="tool" aria-label="Actualiser" (click)="remote.refresh()">
          <app-icon name="refresh-cw" [size]="14" />
        </button>
        <span class="path" data-testid="remote-path">{{ remote.currentPath() }}</span>
        <button type="button" class="tool" data-testid="remote-mkdir" aria-label="Nouveau dossier" (click)="mkdir()">
          <app-icon name="folder-plus" [size]="14" />
        </button>
      </header>
      @if (remote.error(); as text) {
        <p class="error" role="alert" data-testid="remote-error">{{ text }}</p>
      }
      <ul class="entries" data-testid="remote-entries">
        @for (entry of remote.filteredEntries(); track entry.name) {
          <li>
            <button
              type="button"
              class="entry"
              [attr.data-name]="entry.name"
              [class.dir]="entry.isDir"
              (dblclick)="entry.isDir && remote.openDir(entry.name)"
              (keydown.enter)="entry.isDir && remote.openDir(entry.name)"
            >
              <app-icon [name]="entry.isDir ? 'folder' : 'file'" [size]="14" />
              <span>{{ entry.name }}</span>
            </button>
          </li>
        } @empty {
          <li class="empty">Dossier vide</li>
        }
      </ul>
    </section>
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
      overflow: auto;
    }
    .workspace {
      display: flex;
      flex-direction: column;
      gap: var(--space-xs);
      padding: var(--space-md);
    }
    .bar {
      display: flex;
      align-items: center;
      gap: var(--space-2xs);
    }
    .path {
      flex: 1;
      font-family: var(--font-mono);
      overflow-wrap: anywhere;
    }
    .tool {
      display: inline-grid;
      place-items: center;
      width: 28px;
      height: 28px;
      border: 1px solid var(--border);
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text-muted);
      cursor: pointer;
    }
    .error {
      margin: 0;
      color: var(--danger);
    }
    .entries {
      margin: 0;
      padding: 0;
      list-style: none;
    }
    .entry {
      display: flex;
      align-items: center;
      gap: var(--space-xs);
      width: 100%;
      padding: 3px var(--space-xs);
      border: 0;
      border-radius: var(--radius-sm);
      background: none;
      color: var(--text);
      font: inherit;
      text-align: left;
      cursor: default;
    }
    .entry:hover {
      background: var(--state-hover);
    }
    .empty {
      color: var(--text-faint);
    }
  `,
})
export class SessionWorkspace {
  protected readonly remote = inject(RemoteSession);
  readonly #dialogs = inject(DialogService);

  protected async mkdir(): Promise<void> {
    const name = await this.#dialogs.prompt({ title: 'Nouveau dossier', confirmLabel: 'Créer' });
    if (name?.trim()) await this.remote.mkdir(name.trim());
  }
}
