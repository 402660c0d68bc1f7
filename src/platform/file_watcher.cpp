/*
 * Reads inotify events asynchronously and calls the handler registered for the folder each one
 * names. create starts a read that re-arms itself after every batch, and dispatch splits the batch
 * into events. watch and unwatch change the handler map, keyed by inotify's watch descriptor,
 * under a mutex that is released before any handler runs.
 */
#include "platform/file_watcher.hpp"

#include "runtime/os_error.hpp"

#include <asio/posix/stream_descriptor.hpp>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace velmar::platform {

namespace {

// Written in place and closed, or renamed onto the name: the two ways an editor finishes a save.
constexpr std::uint32_t kSaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR | IN_EXCL_UNLINK;

}  // namespace

// Shared between the watcher and the pending read, so the buffer outlives a watcher that goes away
// first. The stream owns the descriptor and closes it.
struct FileWatcher::Reader {
  explicit Reader(asio::any_io_executor executor, int fd) : stream(std::move(executor), fd) {}
  asio::posix::stream_descriptor stream;
  alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
};

std::shared_ptr<FileWatcher> FileWatcher::create(asio::any_io_executor executor) {
  std::shared_ptr<FileWatcher> watcher(new FileWatcher(std::move(executor)));
  // Cannot move into the constructor: weak_from_this works only once a shared_ptr owns the object.
  watcher->start_reading();
  return watcher;
}

FileWatcher::FileWatcher(asio::any_io_executor executor) {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) throw std::runtime_error(runtime::os_error_text(errno));
  reader_ = std::make_shared<Reader>(std::move(executor), fd);
}

FileWatcher::~FileWatcher() {
  asio::error_code ignored;
  // Closing completes the pending read with an error, which ends the loop.
  reader_->stream.close(ignored);
}

void FileWatcher::start_reading() {
  // The read holds the reader, not the watcher: the last watch's drop ends the watcher, and with it the read.
  std::weak_ptr<FileWatcher> weak = weak_from_this();
  auto reader = reader_;
  reader->stream.async_read_some(asio::buffer(reader->buffer), [weak, reader](asio::error_code error, std::size_t size) {
    if (error) return;  // closed with the watcher
    // Holds the watcher through the whole batch, even if a handler drops the last watch.
    auto self = weak.lock();
    if (!self) return;
    self->dispatch(reader->buffer.data(), size);
    // Re-armed only after dispatch, so the buffer is not overwritten while it is being read.
    self->start_reading();
  });
}

void FileWatcher::dispatch(const char* bytes, std::size_t size) {
  for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
    inotify_event event;
    std::memcpy(&event, bytes + at, sizeof event);
    std::string name;
    // The kernel pads names with zero bytes, and strnlen cuts them off. "a.txt" takes 16 bytes
    // after a 16-byte header, so `at` moves on by 32.
    if (event.len > 0) name.assign(bytes + at + sizeof event, strnlen(bytes + at + sizeof event, event.len));
    at += sizeof event + event.len;
    // Tested first because an overflow has no name and belongs to no watch, so the filter below
    // would discard it.
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      deliver_overflow();
      continue;
    }
    if ((event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) == 0 || (event.mask & IN_ISDIR) != 0 || name.empty()) continue;
    std::shared_ptr<FolderChangeHandler> handler;
    {
      std::lock_guard lock(mutex_);
      auto found = handlers_.find(event.wd);
      // Copying the pointer keeps the handler alive once the lock is released, so it may itself
      // add or drop watches without deadlock. An event left over from an ended watch finds no
      // entry.
      if (found != handlers_.end()) handler = found->second;
    }
    if (handler) (*handler)(FolderChange{std::move(name), false});
  }
}

void FileWatcher::deliver_overflow() {
  std::vector<std::shared_ptr<FolderChangeHandler>> all;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [descriptor, handler] : handlers_) all.push_back(handler);
  }
  for (const auto& handler : all) (*handler)(FolderChange{"", true});
}

std::unique_ptr<FolderWatch> FileWatcher::watch(const std::filesystem::path& folder, FolderChangeHandler handler) {
  int descriptor = inotify_add_watch(reader_->stream.native_handle(), folder.c_str(), kSaveEvents);
  if (descriptor < 0) throw std::runtime_error(runtime::os_error_text(errno));
  {
    std::lock_guard lock(mutex_);
    handlers_[descriptor] = std::make_shared<FolderChangeHandler>(std::move(handler));
  }
  // The watch shares ownership of the watcher, which therefore lasts at least as long as its
  // watches.
  return std::make_unique<FolderWatch>(shared_from_this(), descriptor);
}

void FileWatcher::unwatch(int descriptor) {
  std::shared_ptr<FolderChangeHandler> handler;
  {
    std::lock_guard lock(mutex_);
    auto found = handlers_.find(descriptor);
    if (found == handlers_.end()) return;
    // Moved out so that the handler is destroyed after the lock is released, as its destructor may
    // run code of the caller's.
    handler = std::move(found->second);
    handlers_.erase(found);
  }
  inotify_rm_watch(reader_->stream.native_handle(), descriptor);
  // `handler` goes here, or after a call still running on the runtime ends.
}

// May also end the watcher, once `watcher_` is released after this body.
FolderWatch::~FolderWatch() { watcher_->unwatch(descriptor_); }

}  // namespace velmar::platform
