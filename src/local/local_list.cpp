#include "local/local_commands.hpp"

#include "text/listing_order.hpp"
#include "local/local_paths.hpp"
#include "platform/unique_fd.hpp"
#include "text/entry_records.hpp"
#include "text/text_codec.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace velmar::local {
namespace {

text::EntryInfo entry_from_stat(std::string name, const struct stat& info) {
  text::EntryInfo entry;
  entry.name = std::move(name);
  // lstat: a link is never a folder here, even when it points at one.
  entry.is_dir = S_ISDIR(info.st_mode);
  entry.size = static_cast<std::uint64_t>(info.st_size);
  if (info.st_mtim.tv_sec >= 0) entry.mtime = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  return entry;
}

// When the entry cannot be examined (a folder readable but not searchable,
// or the entry just went away) the listing's own type is all there is.
text::EntryInfo entry_from_dirent(std::string name, const dirent& item) {
  text::EntryInfo entry;
  entry.name = std::move(name);
  entry.is_dir = item.d_type == DT_DIR;
  return entry;
}

}  // namespace

Json local_list_dir(const std::string& path) {
  check_local_path(path);
  platform::UniqueDir dir(::opendir(path.c_str()));
  if (!dir) throw_coded_error("read_dir", path, errno);
  const int dir_fd = ::dirfd(dir.get());

  std::vector<text::EntryInfo> entries;
  while (true) {
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) break;  // end, or a failed step: answer what was gathered
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    // Through the raw-byte mapping, so a name that is not UTF-8 can be acted on.
    std::optional<std::string> shown = text::name_for_page(item->d_name);
    if (!shown || !text::is_plain_entry_name(*shown)) continue;
    std::string name = std::move(*shown);
    struct stat info;
    if (::fstatat(dir_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
      entries.push_back(entry_from_stat(std::move(name), info));
    else
      entries.push_back(entry_from_dirent(std::move(name), *item));
  }
  text::sort_entries_dirs_first(entries);
  return Json(text::entry_list_json(entries));
}

Json local_stat(const std::string& path) {
  check_local_path(path);
  text::EntryStat answer;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    answer.exists = true;
    answer.isDir = S_ISDIR(info.st_mode);
    answer.size = static_cast<std::uint64_t>(info.st_size);
    answer.mtime = info.st_mtim.tv_sec >= 0 ? static_cast<std::uint64_t>(info.st_mtim.tv_sec) : 0;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    // Not "absent": a path that could not be examined may well be there.
    throw CommandError(fmt::format("Examen de {} impossible : {}", path, runtime::os_error_text(errno)));
  }
  return Json(text::entry_stat_json(answer));
}

}  // namespace velmar::local
