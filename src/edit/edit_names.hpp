#pragma once
// The local copy's name, and which folder changes count as a save of it.
#include "platform/file_watcher.hpp"

#include <string>
#include <string_view>

namespace velmar::edit {

// The last piece of the remote path; "fichier" when it is empty or could step out of, or be misread in, the
// session's folder (a backslash, a colon, ".", "..", control characters).
std::string local_copy_name(std::string_view remote_path);

// A save of the copy: its own name exactly (case counts), or a lost queue, where any save may have gone unseen.
bool wakes_edit_sync(const platform::FolderChange& change, std::string_view local_name);

}  // namespace velmar::edit
