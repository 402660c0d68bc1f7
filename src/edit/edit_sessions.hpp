#pragma once
// External edit sessions: a server file copied into a private folder of its own under the cache, opened in the
// user's editor, and written back after each save (edit_sync) for as long as the session holds a lease on the
// connection.
#include "edit/edit_registry.hpp"
#include "platform/file_watcher.hpp"
#include "runtime/json_read.hpp"
#include "ssh/connection_pool.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::edit {

struct EditSession {
  std::unique_ptr<platform::FolderWatch> watch;  // its drop ends the sync task's wake-ups
  std::filesystem::path folder;
};

// What the sessions need of the program, filled by app/ (and by tests).
struct EditEnvironment {
  ssh::ConnectionPool* pool = nullptr;
  EditRegistry* registry = nullptr;
  asio::thread_pool* blocking = nullptr;
  // To every window.
  std::function<void(std::string_view event, const Json& payload)> emit_all;
  // Opens the local copy with the named program, or the desktop's choice when it is "": the error text or "".
  std::function<asio::awaitable<std::string>(std::string path, std::string app)> open_editor;
  std::function<std::optional<std::filesystem::path>()> cache_dir;
  std::chrono::steady_clock::duration settle = std::chrono::milliseconds(400);
};

// {"id", "localPath"}; throws CommandError with the page's text.
asio::awaitable<Json> edit_open(EditEnvironment environment, std::string connection_id, std::string remote_path,
                                std::optional<std::string> opener);
// Null, also for an id that names no session.
asio::awaitable<Json> edit_stop(EditEnvironment environment, std::string edit_id);

// Deletes the cache's "edits" folder; failures are ignored. At start and at exit.
void purge_edit_cache(const std::optional<std::filesystem::path>& cache_dir);

}  // namespace velmar::edit
