#include "edit/edit_sync.hpp"

#include "runtime/blocking_job.hpp"
#include "runtime/command_error.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/os_error.hpp"
#include "runtime/regular_file.hpp"
#include "ssh/remote_file_write.hpp"
#include "text/save_notice.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <cerrno>
#include <string_view>

namespace velmar::edit {

namespace {

// Whatever the editor left under the copy's name: a FIFO put there must not hold the worker.
std::string read_local_copy(const std::filesystem::path& path) {
  auto failed = [](std::string_view reason) {
    return CommandError(fmt::format("Relecture du fichier local impossible : {}", reason));
  };
  struct stat info {};
  platform::UniqueFd fd;
  try {
    fd.reset(runtime::open_regular_for_reading(path.string(), info));
  } catch (const runtime::RegularFileRefusal& refusal) {
    throw failed(runtime::refusal_text(refusal));
  }
  std::string bytes;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw failed(runtime::os_error_text(errno));
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace

asio::awaitable<EditUpload> upload_local_copy(const EditEnvironment& environment, const std::string& connection_id,
                                              const std::filesystem::path& local_path, const std::string& remote_path) {
  // Looked up again each time: a connection closed meanwhile is an error, never the lease's share.
  auto connection = co_await ssh::get_connection(*environment.pool, connection_id);
  auto read = [local_path] { return read_local_copy(local_path); };  // a named job: see copy_to_local
  std::string bytes = co_await runtime::run_blocking(*environment.blocking, std::move(read));
  EditUpload upload;
  upload.written = bytes.size();
  upload.outcome = co_await ssh::write_remote_file(std::move(connection), remote_path, std::move(bytes));
  co_return upload;
}

asio::awaitable<void> edit_sync_task(EditSync sync, ssh::ConnectionLease lease) {
  asio::steady_timer settle(co_await asio::this_coro::executor);
  while (co_await sync.wake->wait()) {
    // Counted from the first wake-up: a save that never pauses is still written every settle period.
    settle.expires_after(sync.environment.settle);
    co_await settle.async_wait(asio::use_awaitable);
    sync.wake->discard();
    try {
      EditUpload upload =
          co_await upload_local_copy(sync.environment, sync.connection_id, sync.local_path, sync.remote_path);
      Json synced{{"id", sync.edit_id}, {"message", std::to_string(upload.written)}};
      if (upload.outcome.in_place) {
        synced["notice"] = text::kSavedInPlace;
        synced["detail"] = upload.outcome.reason;
      }
      sync.environment.emit_all("edit:synced", synced);
    } catch (const std::exception& error) {
      sync.environment.emit_all("edit:error", Json{{"id", sync.edit_id}, {"message", error.what()}});
    }
  }
  (void)lease;  // released with this frame
}

}  // namespace velmar::edit
