/*
 * Derives a local file name from a remote path and decides which folder changes wake the upload.
 */
#include "edit/edit_names.hpp"

#include "text/entry_records.hpp"

namespace velmar::edit {

std::string local_copy_name(std::string_view remote_path) {
  auto slash = remote_path.rfind('/');
  // "/srv/app/site.conf" gives "site.conf"; a path ending in "/" gives an empty piece, hence
  // "fichier".
  std::string_view piece = slash == std::string_view::npos ? remote_path : remote_path.substr(slash + 1);
  if (piece.empty() || piece.find_first_of("\\:") != std::string_view::npos || !text::is_plain_entry_name(piece)) {
    return "fichier";
  }
  return std::string(piece);
}

bool wakes_edit_sync(const platform::FolderChange& change, std::string_view local_name) {
  return change.overflow || change.name == local_name;
}

}  // namespace velmar::edit
