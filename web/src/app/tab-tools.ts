// The tab's own services that only the explorer, its tools and Tornel's screen ask for. They come in a chunk of their
// own, loaded once a tab is settled, so the connect page carries none of their code.
import type { Provider } from '@angular/core';
import { PREVIEW_OPENER } from './sessions/preview-opener';
import { LOG_FOLLOW } from './sessions/log-follow';
import { SEARCH_SEEDER } from './sessions/search-seeder';
import { FILE_HANDOFF } from './sessions/file-handoff';
import { GIT_VIEW, SHELL_FOLDER } from './sessions/git-view';
import { PreviewDocs } from './tools/preview/preview-docs';
import { ClipboardBridge } from './explorer/actions/clipboard-bridge';
import { TabFileHandoff } from './explorer/actions/tab-file-handoff';
import { RemoteTree } from './explorer/tree/remote-tree';
import { LogTail } from './explorer/logs/log-tail';
import { TerminalIntegration } from './explorer/terminal/terminal-integration';
import { RemoteSearch } from './tools/search/remote-search';
import { GitWatcher } from './tools/git/git-watcher';

export const tabToolProviders: Provider[] = [
  PreviewDocs,
  { provide: PREVIEW_OPENER, useExisting: PreviewDocs },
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
  { provide: FILE_HANDOFF, useClass: TabFileHandoff },
];
