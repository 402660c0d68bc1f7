// Hosts one tab: it provides the tab's own services (remote session, transfer queue, tree, …; the explorer reaches
// them through the tab session) and shows the connect page until the session is settled.
import { ChangeDetectionStrategy, Component, DestroyRef, Injector, OnInit, inject, input } from '@angular/core';
import { TAB_SESSION_ID } from './core/session-scope';
import { ConnectPage } from './sessions/connect-page';
import { RemoteSession } from './sessions/remote-session';
import { PREVIEW_OPENER } from './sessions/preview-opener';
import { RemoteTrash } from './sessions/remote-trash';
import { PreviewDocs } from './tools/preview/preview-docs';
import { ClipboardBridge } from './explorer/actions/clipboard-bridge';
import { PermissionsState } from './explorer/files/permissions-state';
import { TransferQueue } from './explorer/actions/transfer-queue';
import { RemoteTree } from './explorer/tree/remote-tree';
import { LogTail } from './explorer/logs/log-tail';
import { LOG_FOLLOW } from './sessions/log-follow';
import { TerminalIntegration } from './explorer/terminal/terminal-integration';
import { TabSession } from './sessions/tab-session';
import { RemoteSearch } from './tools/search/remote-search';
import { SEARCH_SEEDER } from './sessions/search-seeder';
import { REMOTE_EDITOR } from './sessions/remote-editor';
import { FILE_HANDOFF } from './sessions/file-handoff';
import { TabFileHandoff } from './explorer/actions/tab-file-handoff';
import { RemoteEditTracker } from './tools/edit/remote-edit-tracker';
import { GitWatcher } from './tools/git/git-watcher';
import { GIT_VIEW, SHELL_FOLDER } from './sessions/git-view';

@Component({
  selector: 'app-tab-host',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ConnectPage],
  providers: [
    RemoteSession,
    RemoteTrash,
    PreviewDocs,
    { provide: PREVIEW_OPENER, useExisting: PreviewDocs },
    PermissionsState,
    TransferQueue,
    RemoteTree,
    TerminalIntegration,
    { provide: SHELL_FOLDER, useExisting: TerminalIntegration },
    GitWatcher,
    { provide: GIT_VIEW, useExisting: GitWatcher },
    ClipboardBridge,
    LogTail,
    { provide: LOG_FOLLOW, useExisting: LogTail },
    RemoteSearch,
    { provide: SEARCH_SEEDER, useExisting: RemoteSearch },
    RemoteEditTracker,
    { provide: REMOTE_EDITOR, useExisting: RemoteEditTracker },
    { provide: FILE_HANDOFF, useClass: TabFileHandoff },
    { provide: TAB_SESSION_ID, useFactory: () => inject(TabHost).session().id },
  ],
  host: { '[attr.data-session]': 'session().id' },
  template: `
    @if (!session().settled()) {
      <app-connect-page />
    }
  `,
  styles: `
    :host {
      display: block;
      min-width: 0;
      height: 100%;
    }
  `,
})
export class TabHost implements OnInit {
  readonly session = input.required<TabSession>();
  readonly #injector = inject(Injector);
  readonly #destroyRef = inject(DestroyRef);

  ngOnInit(): void {
    // Created here, once the input is known: the session id comes from it.
    const detach = this.session().attach(this.#injector.get(RemoteSession), this.#injector);
    // Made now, not when a panel first looks: it restores the tab's stored list and follows its leave handlers.
    this.#injector.get(TransferQueue);
    // Made now too: it purges each listed folder's old trash entries, whether or not anything was trashed yet.
    this.#injector.get(RemoteTrash);
    // Made now as well: the tab's close has to stop whatever it edits, and only the tracker knows.
    this.#injector.get(RemoteEditTracker);
    this.#destroyRef.onDestroy(detach);
  }
}
