// The explorer's way into the remote trash: the items go, and what could not go is selected again when the listing
// still shows their folder.
import type { DirectoryListing } from '../../sessions/directory-listing';
import type { RemoteTrash, TrashItem } from '../../sessions/remote-trash';

export async function trashAndReselect(
  listing: DirectoryListing,
  trash: RemoteTrash,
  items: readonly TrashItem[],
): Promise<void> {
  const failed = await trash.trashPaths(items);
  if (items.every((item) => listing.pathTo(item.name) === item.path)) listing.selectNames(failed);
}
