// The local selection as upload items into the focused session's current folder.
import { childPath } from '../../core/child-path';
import type { UploadItem } from '../actions/file-actions';
import type { DirectoryListing, ListingEntry } from '../../sessions/directory-listing';

export function localUploadItems(
  local: DirectoryListing,
  remote: DirectoryListing,
  entries: readonly ListingEntry[] = local.selectedEntries(),
): UploadItem[] {
  return entries.map((entry) => ({
    localPath: childPath(local.currentPath(), entry.name),
    remotePath: childPath(remote.currentPath(), entry.name),
    name: entry.name,
    isDir: entry.isDir,
  }));
}
