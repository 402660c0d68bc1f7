#pragma once
// Walks shared by the local copy and removal: counting a tree before long
// work, and removing one without following a link.
#include "local/local_commands.hpp"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::local {

// Entries (the top one included) and bytes of the regular files below `path`.
// `follow_top`: the chosen entry itself is followed when it is a link, as the copy does.
// Unreadable parts count as nothing: the totals only feed the progress line.
LocalProgress count_tree(const std::string& path, bool follow_top);

// Removes `name` under the folder `parent_fd` and everything below it. A link
// is removed as a link: folders are entered only through O_NOFOLLOW opens,
// so nothing a link points to is touched. With a watch, each removed entry is
// counted and a cancel stops before the next one (ECANCELED). Answers 0 or the errno.
int remove_tree_at(int parent_fd, const char* name, const LocalWatch* watch = nullptr, LocalProgress* done = nullptr);

// The marker of a long local job stopped by the user, as for a cancelled transfer.
inline constexpr std::string_view kLocalCancelled = "VELMAR_CANCELLED";

}  // namespace velmar::local
