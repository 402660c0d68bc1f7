// The tree of this computer's disk, one per window: always there, following the local listing.
import { Injectable, inject } from '@angular/core';
import { call } from '../../core/commands';
import { toListingEntry } from '../../sessions/directory-listing';
import { LocalFiles } from '../local/local-files';
import { DirectoryTree, type TreeSource } from './directory-tree';

function localSource(local: LocalFiles): TreeSource {
  return {
    active: () => true,
    currentPath: () => local.currentPath(),
    entries: () => local.entries(),
    async fetchEntries(path) {
      const raw = await call('local_list_dir', { path });
      return (raw ?? []).map(toListingEntry);
    },
  };
}

@Injectable({ providedIn: 'root' })
export class LocalTree extends DirectoryTree {
  constructor() {
    super(localSource(inject(LocalFiles)));
  }
}
