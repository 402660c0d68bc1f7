#include "local/local_commands.hpp"

#include "local/local_paths.hpp"
#include "local/local_tree.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/regular_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace velmar::local {
namespace {

// Permission bits given to copies; set-id bits are not carried over.
constexpr mode_t kPermissionBits = 0777;

// Why one entry of the tree could not be copied; becomes the detail's I/O text.
// `cancelled`: the user stopped the copy, which is not a failure of the entry.
struct CopyFailure {
  std::string text;
  bool cancelled = false;
};

[[noreturn]] void fail(int error_number) { throw CopyFailure{runtime::os_error_text(error_number)}; }

// Bytes handed to the kernel per call, so that progress and a stop come at least this often.
constexpr std::size_t kCopyStep = std::size_t{8} << 20;

// One copy's progress and stop request.
struct CopyRun {
  const LocalWatch& watch;
  LocalProgress done;
  bool made_top_folder = false;  // the chosen folder's copy exists: a stop takes it away

  void stop_if_asked() const {
    if (watch.cancelled && watch.cancelled()) throw CopyFailure{{}, true};
  }
  void report() const {
    if (watch.progress) watch.progress(done);
  }
  void copied(std::uint64_t bytes) {
    done.bytes += bytes;
    report();
    stop_if_asked();
  }
  void entry_made() {
    ++done.entries;
    report();
  }
};

// Components of a path split on "/", leaving out empty and "." ones.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// True when `inner` equals `outer` or lies below it, component by component.
bool lies_inside(std::string_view inner, std::string_view outer) {
  const auto inner_parts = components(inner);
  const auto outer_parts = components(outer);
  if (inner.starts_with('/') != outer.starts_with('/')) return false;
  if (inner_parts.size() < outer_parts.size()) return false;
  for (std::size_t i = 0; i < outer_parts.size(); ++i)
    if (inner_parts[i] != outer_parts[i]) return false;
  return true;
}

std::optional<std::string> real_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// The target does not exist yet: resolve its parent and keep its last name.
std::optional<std::string> real_target_path(const std::string& to) {
  std::string trimmed = to;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
  const std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  auto real_parent = real_path(parent);
  if (!real_parent) return std::nullopt;
  return *real_parent == "/" ? "/" + last : *real_parent + "/" + last;
}

// Lexically, and again after resolving links, so that a target reached
// through a link into the source is caught too.
bool target_inside_source(const std::string& from, const std::string& to) {
  if (lies_inside(to, from)) return true;
  auto real_from = real_path(from);
  auto real_to = real_target_path(to);
  return real_from && real_to && lies_inside(*real_to, *real_from);
}

// `top`: the entry the user chose, followed when it is a link.
void copy_tree(CopyRun& run, const std::string& source, const std::string& target, bool durable = false,
               bool top = false);

void copy_link(const std::string& source, const std::string& target, const struct stat& info) {
  std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
  while (true) {
    const ssize_t length = ::readlink(source.c_str(), link.data(), link.size());
    if (length < 0) fail(errno);
    if (static_cast<std::size_t>(length) < link.size()) {
      link.resize(static_cast<std::size_t>(length));
      break;
    }
    link.resize(link.size() * 2);  // the link changed and grew since lstat
  }
  if (::symlink(link.c_str(), target.c_str()) != 0) fail(errno);
}

void copy_data(CopyRun& run, int in, int out) {
  bool kernel_copy = true;
  std::vector<char> buffer;
  while (true) {
    if (kernel_copy) {
      const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kCopyStep, 0);
      if (copied > 0) {
        run.copied(static_cast<std::uint64_t>(copied));
        continue;
      }
      if (copied == 0) return;
      if (errno == EINTR) continue;
      if (errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM) fail(errno);
      kernel_copy = false;  // not offered between these files: go on by hand from where it stopped
      buffer.resize(256 * 1024);
    }
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (written < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      done += written;
    }
    run.copied(static_cast<std::uint64_t>(got));
  }
}

// `durable`: on disk before the call returns, for a copy about to be renamed over a file.
void copy_file(CopyRun& run, const std::string& source, const std::string& target, bool durable, bool follow) {
  // A FIFO in the tree must not hold the worker.
  struct stat info;
  platform::UniqueFd in;
  try {
    in.reset(runtime::open_regular_for_reading(source, info, follow ? 0 : O_NOFOLLOW));
  } catch (const runtime::RegularFileRefusal& refusal) {
    if (refusal.error_number != 0) fail(refusal.error_number);
    throw CopyFailure{std::string(runtime::kNotRegularFileText)};
  }

  // O_EXCL: never written through a link or over something already there.
  platform::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) fail(errno);
  try {
    copy_data(run, in.get(), out.get());
    if (::fchmod(out.get(), info.st_mode & kPermissionBits) != 0) fail(errno);
    if (durable && ::fsync(out.get()) != 0) fail(errno);
    if (::close(out.release()) != 0) fail(errno);
  } catch (const CopyFailure&) {
    out.reset();
    ::unlink(target.c_str());  // a half copy must not pass for the file
    throw;
  }
}

void copy_folder(CopyRun& run, const std::string& source, const std::string& target, bool follow) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) fail(errno);
  platform::UniqueDir dir(::fdopendir(fd));
  if (!dir) {
    const int error = errno;
    ::close(fd);
    fail(error);
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) fail(errno);
  // Owner-only while it fills; the source's bits are given at the end, so a
  // read-only source folder still receives its entries.
  if (::mkdir(target.c_str(), 0700) != 0) fail(errno);
  if (follow) run.made_top_folder = true;
  while (true) {
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) {
      if (errno != 0) fail(errno);
      break;
    }
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    copy_tree(run, source + "/" + item->d_name, target + "/" + item->d_name);
  }
  if (::chmod(target.c_str(), info.st_mode & kPermissionBits) != 0) fail(errno);
}

// Links inside the tree are recreated as links, never followed; the chosen
// entry itself is followed, so copying a relative link elsewhere copies its data.
void copy_tree(CopyRun& run, const std::string& source, const std::string& target, bool durable, bool top) {
  run.stop_if_asked();
  struct stat info;
  if ((top ? ::stat(source.c_str(), &info) : ::lstat(source.c_str(), &info)) != 0) fail(errno);
  if (S_ISLNK(info.st_mode))
    copy_link(source, target, info);
  else if (S_ISDIR(info.st_mode))
    copy_folder(run, source, target, top);
  else
    copy_file(run, source, target, durable, top);
  run.entry_made();
}

std::string folder_of(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : trimmed.substr(0, slash);
}

// A name free at the moment in `folder`, short whatever the target's name is.
// The copy is made with O_EXCL, so a name taken meanwhile fails the copy
// rather than being written over.
std::string spare_name_in(const std::string& folder) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = fmt::format("{}/.velmar-copy-{:016x}", folder == "/" ? "" : folder, random());
    struct stat info;
    if (::lstat(candidate.c_str(), &info) != 0 && errno == ENOENT) return candidate;
  }
  fail(EEXIST);
}

// The existing file at `to` stays as it is until a complete copy sits beside
// it; the rename then swaps the two in one step (same folder, so the same
// file system). On any failure the spare copy goes and `to` is untouched.
void replace_with_copy(CopyRun& run, const std::string& from, const std::string& to) {
  const std::string spare = spare_name_in(folder_of(to));
  try {
    copy_tree(run, from, spare, true, true);
    if (::rename(spare.c_str(), to.c_str()) != 0) fail(errno);
  } catch (const CopyFailure&) {
    ::unlink(spare.c_str());
    throw;
  }
}

}  // namespace

Json local_copy(const std::string& from, const std::string& to, bool overwrite, const LocalWatch& watch) {
  check_local_path(from);
  check_local_path(to);
  // lstat: a dangling link at `to` exists too, and is never written through.
  struct stat existing;
  const bool taken = ::lstat(to.c_str(), &existing) == 0;
  if (taken && !overwrite) throw CommandError(fmt::format("{} existe déjà.", to));
  if (taken) {
    // Only a file (or a link, itself) is replaced, and only by a file: a folder would have to be merged.
    struct stat source;
    if (::stat(from.c_str(), &source) != 0) throw_coded_error("copy", from, errno);
    if (source.st_dev == existing.st_dev && source.st_ino == existing.st_ino)
      throw CommandError("La source et la destination sont identiques.");
    if (S_ISDIR(existing.st_mode) || S_ISDIR(source.st_mode))
      throw CommandError(fmt::format("Un dossier ne peut pas être remplacé : {}", to));
  }
  if (target_inside_source(from, to)) throw CommandError("Un dossier ne peut pas être copié dans lui-même.");
  CopyRun run{watch, {}};
  if (watch.progress) {
    run.done = count_tree(from, true);
    run.report();
  }
  try {
    if (taken)
      replace_with_copy(run, from, to);
    else
      copy_tree(run, from, to, false, true);
  } catch (const CopyFailure& failure) {
    if (!failure.cancelled) throw CommandError(coded_error_text("copy", from, failure.text));
    // A half file is already gone, and so is a replaced file's spare; a half folder goes here.
    if (run.made_top_folder) remove_tree_at(AT_FDCWD, to.c_str());
    throw CommandError(std::string(kLocalCancelled));
  }
  return nullptr;
}

}  // namespace velmar::local
