// The chip as the explorer places it: in the server pane's header it shows the explorer folder's repository and
// opens the git menu; at the end of the terminal bar it shows the watched one and toggles the git panel.
import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { ContextMenuService } from '../../core/context-menu/context-menu.service';
import { I18nService } from '../../core/i18n/i18n.service';
import type { GitChipPlace } from '../../sessions/git-view';
import type { TabSession } from '../../sessions/tab-session';
import { PreviewDocs } from '../preview/preview-docs';
import { GitChip } from './git-chip';
import { gitMenuItems } from './git-menu';
import { GitWatcher } from './git-watcher';
import { addGitTexts } from '../tools-texts';

@Component({
  selector: 'app-git-chip-slot',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [GitChip],
  host: { '[attr.data-git-place]': 'place()' },
  template: `<app-git-chip [status]="status()" [pressed]="pressed()" (opened)="open($event)" />`,
  styles: `
    :host {
      display: contents;
    }
  `,
})
export class GitChipSlot {
  readonly #texts = addGitTexts();
  readonly session = input.required<TabSession>();
  readonly place = input<GitChipPlace>('terminal');
  readonly #menu = inject(ContextMenuService);
  readonly #i18n = inject(I18nService);

  readonly #watcher = computed(() => this.session().service(GitWatcher));
  protected readonly status = computed(() => {
    const watcher = this.#watcher();
    if (!watcher) return null;
    return this.place() === 'pane' ? watcher.explorerStatus() : watcher.status();
  });
  protected readonly pressed = computed(() => this.place() === 'terminal' && this.#watcher()?.panelOpen() === true);

  protected open(event: MouseEvent): void {
    const watcher = this.#watcher();
    const status = this.status();
    if (!watcher || !status) return;
    if (this.place() === 'terminal') {
      watcher.togglePanel();
      return;
    }
    const docs = this.session().service(PreviewDocs);
    this.#menu.open(
      event,
      gitMenuItems(status, {
        t: (key, params) => this.#i18n.t(key, params),
        openWithHead: (path) => {
          const full = `${status.root.replace(/\/$/, '')}/${path}`;
          docs?.openFile(full, path.slice(path.lastIndexOf('/') + 1));
          docs?.askHeadDiff(full);
        },
      }),
    );
  }
}
