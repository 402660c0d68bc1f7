#pragma once
// The key-value store of the web-view host: one JSON object per file in the
// data folder, read whole on first use, kept in memory for the life of the
// process and written whole, atomically, on request.
#include "runtime/json_read.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmar::platform {

// The store's own failure; its text is the operating system's message where
// the file system refused ("Permission denied (os error 13)").
class KvStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KvStore {
 public:
  // Fills the store from `file`. A missing file gives an empty store; one that
  // exists but cannot be read or is not a JSON object also gives an empty
  // store, and is moved aside at once (or, when that fails, before the first
  // save, which fails rather than write over it).
  explicit KvStore(std::filesystem::path file);

  const std::filesystem::path& path() const { return path_; }

  // Where a file that did not load was kept, for telling the user.
  std::optional<std::filesystem::path> set_aside() const;

  // A copy of the value under `key`, or nothing when the key is absent.
  std::optional<Json> get(const std::string& key) const;
  void set(const std::string& key, Json value);

  // Writes every key now: members of every object in ascending byte order,
  // two spaces per level, no final line break. The file is replaced by
  // rename, so a failed save leaves the previous file whole.
  void save_now();

 private:
  void move_unreadable_file_aside();

  mutable std::mutex mutex_;
  std::filesystem::path path_;
  std::map<std::string, Json> entries_;
  // Why the file found at load did not load; set until it has been moved aside.
  std::optional<std::string> unreadable_reason_;
  std::optional<std::filesystem::path> set_aside_;
};

// The store for `file_name` in the data folder; the first call for a path
// loads it, later calls share it.
std::shared_ptr<KvStore> get_or_load_store(std::string_view file_name);
// The same for an already resolved path.
std::shared_ptr<KvStore> get_or_load_store_at(const std::filesystem::path& file);

}  // namespace velmar::platform
