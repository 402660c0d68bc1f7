/*
 * Walks a local tree depth first, either to total it or to delete it. Both walks go down by name
 * relative to an open directory descriptor, so each level keeps its folder open until its children
 * are done. Counting passes over what it cannot examine, while removal stops at the first error
 * and what was deleted before it stays deleted.
 */
#include "local/local_tree.hpp"

#include "platform/unique_fd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace velmar::local {
namespace {

// The recursion passes false for `follow`, so a link below the top is one entry with no bytes: a
// folder with two 10-byte files and a link totals 4 entries, 20 bytes.
void count_at(int parent_fd, const char* name, bool follow, LocalProgress& total) {
  struct stat info;
  if (::fstatat(parent_fd, name, &info, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return;
  ++total.entries_total;
  if (S_ISREG(info.st_mode)) total.bytes_total += static_cast<std::uint64_t>(info.st_size);
  if (!S_ISDIR(info.st_mode)) return;
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) return;
  // fdopendir owns the descriptor only on success; after a failure it must be closed by hand.
  platform::UniqueDir dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const dirent* item = ::readdir(dir.get())) {
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    count_at(::dirfd(dir.get()), item->d_name, false, total);
  }
}

}  // namespace

LocalProgress count_tree(const std::string& path, bool follow_top) {
  LocalProgress total;
  count_at(AT_FDCWD, path.c_str(), follow_top, total);
  return total;
}

int remove_tree_at(int parent_fd, const char* name, const LocalWatch* watch, LocalProgress* done) {
  if (watch != nullptr && watch->cancelled && watch->cancelled()) return ECANCELED;
  auto removed = [&] {
    if (done == nullptr) return;
    ++done->entries;
    if (watch != nullptr && watch->progress) watch->progress(*done);
  };
  struct stat info;
  if (::fstatat(parent_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) {
    if (::unlinkat(parent_fd, name, 0) != 0) return errno;
    removed();
    return 0;
  }

  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  {
    platform::UniqueDir dir(::fdopendir(fd));
    if (!dir) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    while (true) {
      // readdir returns null both at the end and on failure, and only an errno cleared beforehand
      // tells them apart.
      errno = 0;
      const dirent* item = ::readdir(dir.get());
      if (item == nullptr) {
        if (errno != 0) return errno;
        break;
      }
      if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
      if (int error = remove_tree_at(::dirfd(dir.get()), item->d_name, watch, done); error != 0) return error;
    }
  }
  if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0) return errno;
  removed();
  return 0;
}

}  // namespace velmar::local
