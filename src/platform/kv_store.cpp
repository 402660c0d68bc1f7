/*
 * Keeps a map of JSON values in memory, loaded once from a file and written back whole. Changes
 * made with set reach the disk only through save_now, which writes a temporary file and renames it
 * over the old one. A file that exists but cannot be loaded is moved aside at construction, or at
 * the next save if that failed, so it is not overwritten. get_or_load_store_at hands out one
 * shared store per path, so its callers see the same entries under the same mutex.
 */
#include "platform/kv_store.hpp"

#include "platform/folders.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/diag.hpp"
#include "runtime/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace velmar::platform {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int error_number) { throw KvStoreError(runtime::os_error_text(error_number)); }


// A reason means that a file is there but was not loaded, and entries are then empty. A missing
// file gives neither entries nor a reason.
struct LoadResult {
  std::map<std::string, Json> entries;
  std::optional<std::string> unreadable_reason;
};

LoadResult load_file(const fs::path& file) {
  LoadResult result;
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // No file, or no folder leading to it, is simply a store not yet saved.
    if (errno != ENOENT && errno != ENOTDIR) result.unreadable_reason = runtime::os_error_text(errno);
    return result;
  }
  std::string text;
  char buffer[65536];
  while (true) {
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      result.unreadable_reason = runtime::os_error_text(errno);
      return result;
    }
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  Json parsed;
  try {
    // An empty file is not valid JSON either, so it counts as unreadable and is kept aside.
    parsed = Json::parse(text);
  } catch (const Json::parse_error& error) {
    result.unreadable_reason = fmt::format("not JSON, byte {}", error.byte);
    return result;
  }
  if (!parsed.is_object()) {
    result.unreadable_reason = "not a JSON object";
    return result;
  }
  for (auto& [key, value] : parsed.items()) result.entries.emplace(key, std::move(value));
  return result;
}

// Every object's members in ascending byte order: nlohmann::json keeps its
// members in a std::map, whose std::string order is the byte order.
std::string file_text(const std::map<std::string, Json>& entries) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : entries) document[key] = nlohmann::json(value);
  // Invalid UTF-8 in a string is written as the replacement character; the default handler would
  // throw and block the whole save.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write may accept only part of the text: if 4096 of 10000 bytes go out, the next round starts
    // at offset 4096.
    ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) fail(errno);
    done += static_cast<std::size_t>(count);
  }
}

// "profiles.json.unreadable-2025-03-14T15-30-12", with "-2", "-3", ... when
// that name is taken.
std::string aside_base_name(const fs::path& file) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return fmt::format("{}.unreadable-{:%Y-%m-%dT%H-%M-%S}", file.filename().string(), local);
}

// Renames without replacing anything already there.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  // Returns the error number instead of throwing, so that the caller can try another name on
  // EEXIST.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // File systems without RENAME_NOREPLACE.
  struct stat existing;
  // lstat does not follow links, so even a dangling link counts as a taken name.
  if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// An unreadable file does not make construction fail: the store starts empty. If moving the file
// aside fails, the reason stays set and save_now tries again before it writes.
KvStore::KvStore(fs::path file) : path_(std::move(file)) {
  LoadResult loaded = load_file(path_);
  entries_ = std::move(loaded.entries);
  unreadable_reason_ = std::move(loaded.unreadable_reason);
  if (!unreadable_reason_) return;
  // Kept aside now, so the user can be told before believing the data lost.
  try {
    move_unreadable_file_aside();
  } catch (const KvStoreError& error) {
    runtime::diag("store {} illisible ({}) : mise de côté impossible ({})", path_.filename().string(),
                  *unreadable_reason_, error.what());
  }
}

std::optional<fs::path> KvStore::set_aside() const {
  std::lock_guard lock(mutex_);
  return set_aside_;
}

std::optional<Json> KvStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  // A copy is returned, so the caller holds nothing inside the map once the lock is released.
  return found->second;
}

void KvStore::set(const std::string& key, Json value) {
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(key, std::move(value));
}

// Takes no lock itself: save_now already holds the mutex, and the constructor runs before the
// store is shared. A reason must be set, as the log line reads it.
void KvStore::move_unreadable_file_aside() {
  // Whatever is there now is what the store did not load: keep it, never
  // write over it.
  struct stat existing;
  if (::lstat(path_.c_str(), &existing) != 0) {
    // The file has gone since the load, so there is nothing left to keep and the next save may
    // create a new one.
    if (errno == ENOENT) {
      unreadable_reason_.reset();
      return;
    }
    fail(errno);
  }
  std::string base = aside_base_name(path_);
  for (int attempt = 1;; ++attempt) {
    fs::path aside = path_.parent_path() / (attempt == 1 ? base : fmt::format("{}-{}", base, attempt));
    int error = rename_no_replace(path_, aside);
    // Names run from the plain base through "-2" up to "-100"; if that last one is taken too,
    // EEXIST is thrown as the error.
    if (error == EEXIST && attempt < 100) continue;
    if (error != 0) fail(error);
    runtime::diag("store {} illisible ({}) : mis de côté sous {}", path_.filename().string(), *unreadable_reason_,
                  aside.filename().string());
    unreadable_reason_.reset();
    set_aside_ = aside;
    return;
  }
}

namespace {

// A store file that is a symbolic link is written where the link leads: the
// link stays, and the file it names is the one replaced.
fs::path file_to_replace(const fs::path& path) {
  std::error_code error;
  // symlink_status examines the path itself without following it. A missing file is not a link, so
  // the path comes back unchanged.
  if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) fail(error.value());
  return resolved;
}

}  // namespace

void KvStore::save_now() {
  // Held for the whole save, so that set cannot change entries midway and two saves cannot
  // interleave.
  std::lock_guard lock(mutex_);
  std::string text = file_text(entries_);

  std::error_code created;
  fs::create_directories(path_.parent_path(), created);
  if (created) fail(created.value());
  // Must come before the replacement below. If it throws, the save is abandoned and the unread
  // file stays where it is.
  if (unreadable_reason_) move_unreadable_file_aside();
  const fs::path target = file_to_replace(path_);
  const fs::path folder = target.parent_path();

  // A file the user made read-only stays as it is, as it would if we wrote
  // into it; a writable one keeps its mode.
  mode_t mode = 0600;
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0) {
    // rename needs write access to the folder only, so without this test it would replace a
    // read-only file.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) fail(errno);
    mode = existing.st_mode & 0777;
  } else if (errno != ENOENT) {
    fail(errno);
  }

  // The temporary file sits beside the target because rename works only within one file system.
  // mkostemp fills in the XXXXXX in place, so this string then holds the real name.
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) fail(errno);
  try {
    write_all(fd.get(), text);
    if (::fchmod(fd.get(), mode) != 0) fail(errno);
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file. Close is checked too, since some file systems report write errors only
    // there.
    if (::fsync(fd.get()) != 0) fail(errno);
    if (fd.close() != 0) fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename itself is durable only once the folder is.
  UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // An error from here on is reported although the new contents are already in place under the
  // final name.
  if (directory.get() < 0) fail(errno);
  if (::fsync(directory.get()) != 0) fail(errno);
}

std::shared_ptr<KvStore> get_or_load_store_at(const fs::path& file) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<KvStore>> stores;
  // "/a/./b.json" and "/a/b.json" normalise to one key and therefore share one store.
  std::string key = file.lexically_normal().string();
  std::lock_guard lock(mutex);
  auto& store = stores[key];
  // Loading happens under the mutex, so two first callers cannot build separate stores. If
  // construction throws, the slot stays null and the next call tries again.
  if (!store) store = std::make_shared<KvStore>(fs::path(key));
  return store;
}

std::shared_ptr<KvStore> get_or_load_store(std::string_view file_name) {
  auto folder = data_dir();
  if (!folder) throw KvStoreError("no data folder: XDG_DATA_HOME, HOME and the passwd entry name none");
  return get_or_load_store_at(*folder / std::string(file_name));
}

}  // namespace velmar::platform
