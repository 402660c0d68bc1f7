// The tree of one tab's server: it shows something while the session is connected, follows the session's listing,
// and reads folders through the connection's remote-file interface. Provided by the tab host, one per tab session.
import { Injectable, inject } from '@angular/core';
import { toListingEntry } from '../../sessions/directory-listing';
import { RemoteSession } from '../../sessions/remote-session';
import { DirectoryTree, type TreeSource } from './directory-tree';

function remoteSource(session: RemoteSession): TreeSource {
  return {
    active: () => session.connectionId() !== null,
    currentPath: () => session.currentPath(),
    entries: () => session.entries(),
    async fetchEntries(path) {
      const connectionId = session.connectionId();
      if (connectionId === null) return null;
      const raw = await session.fs().list(connectionId, path);
      return (raw ?? []).map(toListingEntry);
    },
  };
}

@Injectable()
export class RemoteTree extends DirectoryTree {
  readonly session: RemoteSession;

  constructor() {
    const session = inject(RemoteSession);
    super(remoteSource(session));
    this.session = session;
  }
}
