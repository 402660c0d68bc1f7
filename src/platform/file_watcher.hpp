#pragma once
// One inotify descriptor for the whole process, read on the runtime: each watch names one folder (not its
// sub-folders) and a handler that hears the names of files finished in it, whether written in place (closed
// after writing) or renamed onto. A lost queue (the kernel's overflow) reaches every handler, since any of
// their files may have changed unseen.
#include <asio/any_io_executor.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velmar::platform {

struct FolderChange {
  std::string name;       // the file's name in the watched folder; empty for an overflow
  bool overflow = false;  // the kernel dropped events: anything may have changed
};

using FolderChangeHandler = std::function<void(const FolderChange&)>;

class FileWatcher;

// A watch in place; dropping it ends the watch and lets its handler go once no call is running.
class FolderWatch {
 public:
  FolderWatch(std::shared_ptr<FileWatcher> watcher, int descriptor) : watcher_(std::move(watcher)), descriptor_(descriptor) {}
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch();

 private:
  std::shared_ptr<FileWatcher> watcher_;
  int descriptor_;
};

class FileWatcher : public std::enable_shared_from_this<FileWatcher> {
 public:
  // Throws std::runtime_error with the system's text when no descriptor can be had.
  static std::shared_ptr<FileWatcher> create(asio::any_io_executor executor);
  ~FileWatcher();

  // Throws std::runtime_error with the system's text (no such folder, too many watches).
  std::unique_ptr<FolderWatch> watch(const std::filesystem::path& folder, FolderChangeHandler handler);

  // What the kernel's overflow does, for tests: every handler hears one.
  void deliver_overflow();

 private:
  struct Reader;
  explicit FileWatcher(asio::any_io_executor executor);
  friend class FolderWatch;
  void unwatch(int descriptor);
  void start_reading();
  void dispatch(const char* bytes, std::size_t size);

  std::shared_ptr<Reader> reader_;
  std::mutex mutex_;  // held only to change or copy the handlers
  std::map<int, std::shared_ptr<FolderChangeHandler>> handlers_;
};

}  // namespace velmar::platform
