/*
 * Sends one local file to a server under a partial name, then puts it in the target's place once
 * every byte is written. sftp_upload checks the local path, claims the partial, gets the
 * connection and runs run_upload as a registered, cancellable transfer. run_upload opens the
 * source on the blocking pool and loops, filling the writer's own packets from disk and handing
 * them back to be sent. The steps after the loop depend on their order: sync request, drain, wait
 * for the sync, close of the handle, placement.
 */
#include "transfer/sftp_upload.hpp"

#include "runtime/blocking_job.hpp"
#include "runtime/diag.hpp"
#include "runtime/reply_slot.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "transfer/early_flush.hpp"
#include "transfer/local_file.hpp"
#include "transfer/partial_claim.hpp"
#include "transfer/pipelined_writer.hpp"
#include "transfer/registered_run.hpp"
#include "transfer/remote_partial.hpp"
#include "transfer/remote_placement.hpp"
#include "transfer/transfer_chunk.hpp"
#include "transfer/transfer_paths.hpp"

#include <fmt/format.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <span>
#include <tuple>
#include <vector>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

namespace {

[[noreturn]] void fail(std::string text) { throw TransferFailure{std::move(text)}; }

using SyncDone = runtime::ReplySlot<std::optional<sftp::SftpError>>;

// The final fsync, sent right behind the last WRITE (the server answers in order) instead of a round trip later.
asio::awaitable<void> sync_behind_writes(std::shared_ptr<sftp::SftpSession> session, std::string handle,
                                         std::shared_ptr<SyncDone> done) {
  // An empty value in the slot means the sync succeeded. The slot is shared because this coroutine
  // runs detached and may still be going when run_upload has already left on a write error.
  std::optional<sftp::SftpError> failure;
  try {
    co_await session->fsync(std::move(handle));
  } catch (const sftp::SftpError& error) {
    failure = error;
  }
  done->set(std::move(failure));
}

// Borrows services, blocking and request from sftp_upload's frame, so it must not outlive that
// call; only the connection and the partial's name are its own.
struct Upload {
  TransferServices& services;
  asio::thread_pool& blocking;
  const UploadRequest& request;
  std::shared_ptr<ssh::SshConnection> connection;
  std::string partial;
};

asio::awaitable<std::uint64_t> run_upload(Upload& up, const CancelFlag& flag) {
  const std::string& local = up.request.local_path;
  const std::string& remote = up.request.remote_path;
  LocalFile file;
  std::uint64_t total = 0;
  std::optional<std::uint32_t> modified;
  try {
    // Length and modification time are taken from the file just opened, in the same blocking job,
    // so all three describe one file even if the path is replaced later.
    auto open_source = [&local] {
      auto [opened, length] = open_regular_source(local);
      std::optional<std::uint32_t> time = modification_time(opened);
      return std::make_tuple(std::move(opened), length, time);
    };
    auto opening = runtime::run_blocking(up.blocking, std::move(open_source));
    std::tie(file, total, modified) = co_await std::move(opening);
  } catch (const LocalFileError& error) {
    fail(fmt::format("Lecture de {} impossible : {}", local, os_error_text(error.error_number)));
  } catch (const NotRegularFile& kind) {
    if (kind.directory) fail(fmt::format("« {} » est un dossier — l'envoi de dossiers n'est pas encore géré.", local));
    fail(fmt::format("Lecture de {} impossible : ce n'est pas un fichier ordinaire.", local));
  }
  const std::shared_ptr<sftp::SftpSession>& session = up.connection->sftp_shared();
  // total is the resume limit: with a 200-byte source, a kept partial of 150 bytes resumes at 150,
  // while one of 300 is started again from 0.
  RemotePartial opened = co_await open_remote_partial(session, up.partial, remote, up.request.resume, total);
  sftp::SftpFile target = std::move(opened.file);
  const std::uint64_t offset = opened.offset;

  const std::string& id = up.request.transfer_id;
  ProgressPacer pacer(up.services.clock);
  std::uint64_t transferred = offset;
  up.services.progress({id, offset, total});

  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  std::shared_ptr<SyncDone> synced;
  // The flush is told only what is left to send, 6 MiB for a 10 MiB file resumed at 4. The min
  // keeps the unsigned subtraction from wrapping.
  EarlyFlush flush(executor, up.connection, session, up.partial, total - std::min(total, offset));
  auto on_chunk = [&](std::size_t length) {
    flush.written(length);
    transferred += length;
    if (pacer.due()) {
      up.connection->touch();
      up.services.progress({id, transferred, total});
    }
  };
  PipelinedWriter writer(session, target.handle(), offset, kUploadBytesInFlight, on_chunk);
  // Each read fills about a chunk's worth of WRITE packets at once, straight where they are sent from.
  const std::size_t packets_per_read = std::max<std::size_t>(kChunkSize / writer.packet_capacity(), 1);
  // Advances with each disk read, whereas transferred advances when the writer calls on_chunk, so
  // the two can differ while the loop runs.
  std::uint64_t position = offset;
  try {
    for (;;) {
      // The writer is abandoned before stop_if_cancelled throws, because leaving by exception
      // gives no later chance to await it.
      if (flag->load()) {
        co_await writer.abandon();
        stop_if_cancelled(flag);
      }
      std::vector<PipelinedWriter::Packet> packets = co_await writer.take_packets(packets_per_read);
      std::vector<std::span<std::uint8_t>> places;
      places.reserve(packets.size());
      for (const PipelinedWriter::Packet& packet : packets) places.push_back(packet->data());
      // Runs on a pool thread. Borrowing file is sound because this coroutine stays suspended
      // until the read ends.
      auto read = [&file, places = std::move(places), position] { return file.read_at(places, position); };
      std::size_t length = 0;
      // co_await is not allowed in a catch handler, so the error number is carried out and the
      // writer abandoned afterwards.
      std::optional<int> read_error;
      try {
        auto reading = runtime::run_blocking(up.blocking, std::move(read));
        length = co_await std::move(reading);
      } catch (const LocalFileError& error) {
        read_error = error.error_number;
      }
      if (read_error) {
        co_await writer.abandon();
        fail(fmt::format("Lecture de {} impossible : {}", local, os_error_text(*read_error)));
      }
      // Packets go back to the writer even after an empty read. That empty read, not total, ends
      // the loop, so a source that grew is sent to its new end.
      writer.push_packets(std::move(packets), length);
      if (length == 0) break;
      position += length;
    }
    if (session->extensions().fsync) {
      synced = runtime::make_reply_slot<std::optional<sftp::SftpError>>(executor);
      asio::co_spawn(executor, sync_behind_writes(session, target.handle(), synced), asio::detached);
    }
    co_await writer.drain();
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Écriture de {} impossible : {}", up.partial, error.description()));
  }

  if (synced) {
    // A failed sync stops here, before placement, so the existing target is left as it was.
    std::optional<sftp::SftpError> failure = co_await synced->wait();
    if (failure) fail(fmt::format("Finalisation de {} impossible : {}", up.partial, failure->description()));
  }
  co_await flush.finish();
  target = sftp::SftpFile();  // CLOSE goes out before the rename; the server answers in order
  try {
    // A small file's target was looked at a moment ago, when its partial was made: that look is used again.
    std::optional<TargetMode> known = total <= kChunkSize ? opened.target_mode : std::nullopt;
    // known is empty for a resumed or larger file, and placement then looks at the target's mode
    // itself.
    co_await place_remote_partial(*session, up.partial, remote, modified, known);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Finalisation de {} impossible : {}", remote, error.description()));
  }
  up.services.progress({id, transferred, std::max(total, transferred)});
  co_return transferred;
}

}  // namespace

asio::awaitable<std::uint64_t> sftp_upload(TransferServices services, asio::thread_pool& blocking,
                                           UploadRequest request) {
  check_transfer_local_path(request.local_path);
  const std::string partial = partial_path_for(request.remote_path);
  // Taken before anything touches the server: a refused upload leaves the running one's partial alone.
  PartialClaim claim(request.connection_id, partial);
  auto connection = co_await ssh::get_connection(services.pool, request.connection_id);
  Upload up{services, blocking, request, std::move(connection), partial};
  TransferBody body = [&up](const CancelFlag& flag) { return run_upload(up, flag); };
  TransferOutcome outcome = co_await run_registered(services.registry, request.transfer_id, std::move(body));
  // Only a cancelled upload loses its partial; after a failure it stays for a later resume. The
  // claim is still held during the removal.
  if (outcome.cancelled()) {
    try {
      co_await up.connection->sftp().remove(up.partial);
    } catch (const sftp::SftpError&) {
      // Already gone, or the session with it.
    }
  }
  runtime::diag("upload {} : {}", request.remote_path, debug_notation(outcome));
  co_return answer_of(outcome);
}

}  // namespace velmar::transfer
