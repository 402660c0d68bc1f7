#include "local/local_commands.hpp"

#include "local/local_paths.hpp"
#include "local/local_tree.hpp"
#include "platform/unique_fd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmar::local {
namespace {

// "link/" would resolve the link; the tree to remove is the name itself.
std::string without_trailing_slashes(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

// A plain rename(2) silently replaces a file or an empty folder at `to`. Answers 0 or the errno, EEXIST when
// something is already there.
int rename_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse a replacement itself (some FUSE and network ones).
  struct stat info;
  if (::lstat(from.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) {
    // A hard link is never made over an existing name; the link itself is linked, not its target.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
      const int error = errno;
      ::unlink(to.c_str());
      return error;
    }
    return 0;
  }
  // Folders cannot be hard-linked: look first, the best such a file system allows.
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

Json local_mkdir(const std::string& path) {
  check_local_path(path);
  if (::mkdir(path.c_str(), 0777) != 0) throw_coded_error("mkdir", path, errno);
  return nullptr;
}

Json local_create_file(const std::string& path) {
  check_local_path(path);
  // O_EXCL: an existing file (or a link of that name) is never truncated.
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) throw_coded_error("mkdir", path, errno);
  return nullptr;
}

Json local_remove(const std::string& path, bool is_dir) {
  check_local_path(path);
  if (is_dir) {
    if (::rmdir(path.c_str()) != 0)
      throw CommandError(
          fmt::format("Suppression de {} impossible (dossier non vide ?) : {}", path, runtime::os_error_text(errno)));
  } else if (::unlink(path.c_str()) != 0) {
    throw_coded_error("remove", path, errno);
  }
  return nullptr;
}

Json local_remove_all(const std::string& path, const LocalWatch& watch) {
  check_local_path(path);
  const std::string target = without_trailing_slashes(path);
  LocalProgress done;
  if (watch.progress) {
    done = count_tree(target, false);
    watch.progress(done);
  }
  int error = remove_tree_at(AT_FDCWD, target.c_str(), &watch, &done);
  if (error == ECANCELED) throw CommandError(std::string(kLocalCancelled));
  if (error != 0) throw_coded_error("remove", path, error);
  return nullptr;
}

Json local_rename(const std::string& from, const std::string& to, bool overwrite) {
  check_local_path(from);
  check_local_path(to);
  if (overwrite) {
    if (::rename(from.c_str(), to.c_str()) != 0) throw_coded_error("rename", from, errno);
    return nullptr;
  }
  if (int error = rename_without_replacing(from, to); error != 0) {
    if (error == EEXIST) throw CommandError(fmt::format("« {} » existe déjà", to));
    throw_coded_error("rename", from, error);
  }
  return nullptr;
}

}  // namespace velmar::local
