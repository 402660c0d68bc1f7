/*
 * Runs a detached coroutine beside the upload that calls fsync on a second handle when told to.
 * The constructor starts it, written() counts bytes and puts a token in the `wake` channel, and
 * the loop turns each token into an fsync. finish() closes the channel and waits for `done`, which
 * the loop sets as its last act.
 */
#include "transfer/early_flush.hpp"

#include "runtime/diag.hpp"
#include "runtime/reply_slot.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "transfer/transfer_chunk.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <optional>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

// Shared by the EarlyFlush and its loop, so the loop can still use it after the object is gone.
struct EarlyFlushState {
  explicit EarlyFlushState(const asio::any_io_executor& executor)
      : wake(executor, 1), done(runtime::make_reply_slot<bool>(executor)) {}
  // One flush asked for at most while one runs; closed to stop.
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> wake;
  std::shared_ptr<runtime::ReplySlot<bool>> done;
};

namespace {

asio::awaitable<void> flush_loop(std::shared_ptr<EarlyFlushState> state, std::shared_ptr<ssh::SshConnection> connection,
                                 std::shared_ptr<sftp::SftpSession> writer, std::string path) {
  std::shared_ptr<sftp::SftpSession> lane;
  for (const auto& session : co_await connection->bulk_sftp(2)) {
    // The writer's own channel is passed over, as is a server without the fsync extension. With no
    // match `lane` stays null and no file is opened.
    if (session != writer && session->extensions().fsync) lane = session;
  }
  std::optional<sftp::SftpFile> file;
  if (lane) {
    try {
      file = co_await sftp::open_file(lane, path, sftp::kOpenRead);
    } catch (const sftp::SftpError& error) {
      runtime::diag("{} : pas d'écriture anticipée sur le disque : {}", path, error.description());
    } catch (...) {
      // Nothing here may keep finish() waiting.
    }
  }
  // Runs even without a file: tokens are then taken and dropped, and `done` is still set once the
  // channel closes.
  for (;;) {
    asio::error_code stopped;
    co_await state->wake.async_receive(asio::redirect_error(asio::use_awaitable, stopped));
    if (stopped) break;
    if (!file) continue;
    try {
      co_await lane->fsync(file->handle());
    } catch (...) {
      file.reset();  // the final fsync does it all
    }
  }
  // The file goes before `done` is set, so finish() cannot return while the loop still holds it.
  file.reset();
  state->done->set(true);
}

}  // namespace

EarlyFlush::EarlyFlush(const asio::any_io_executor& executor, std::shared_ptr<ssh::SshConnection> connection,
                       std::shared_ptr<sftp::SftpSession> writer, std::string path, std::uint64_t remaining) {
  // `state_` stays null, which turns written(), finish() and the destructor into no-ops.
  if (remaining <= kBulkThreshold) return;
  state_ = std::make_shared<EarlyFlushState>(executor);
  auto loop = flush_loop(state_, std::move(connection), std::move(writer), std::move(path));
  asio::co_spawn(executor, std::move(loop), asio::detached);
}

EarlyFlush::~EarlyFlush() {
  // A destructor cannot wait, so it only tells the loop to stop; finish() is the way to know that
  // it has.
  if (state_) state_->wake.close();
}

void EarlyFlush::written(std::size_t bytes) {
  if (!state_) return;
  since_flush_ += bytes;
  // The count goes back to 0 only if the channel took the token. When one is already queued, the
  // count keeps growing and the next call tries again.
  if (since_flush_ >= kEarlyFlushEvery && state_->wake.try_send(asio::error_code{}, true)) since_flush_ = 0;
}

asio::awaitable<void> EarlyFlush::finish() {
  if (!state_) co_return;
  // Closed before the wait: the loop would otherwise sit in its receive and never set `done`.
  state_->wake.close();
  co_await state_->done->wait();
  state_.reset();
}

}  // namespace velmar::transfer
