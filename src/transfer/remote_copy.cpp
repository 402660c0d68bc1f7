/*
 * Copies one regular file from one SSH server to another through this process.
 * sftp_transfer_remote() checks the request, claims the partial, leases both connections and hands
 * run_copy() to run_registered(). run_copy() keeps a queue of reads running ahead on the source's
 * lanes, takes them back in file order and pushes them to a PipelinedWriter on the destination,
 * then flushes, checks the size and puts the partial in place. SFTP errors on that path become a
 * TransferFailure with the text to show, and a cancelled copy has its partial removed at the end.
 */
#include "transfer/remote_copy.hpp"

#include "runtime/command_error.hpp"
#include "runtime/diag.hpp"
#include "runtime/reply_slot.hpp"
#include "ssh/regular_file_read.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "transfer/early_flush.hpp"
#include "transfer/file_lanes.hpp"
#include "transfer/partial_claim.hpp"
#include "transfer/pipelined_writer.hpp"
#include "transfer/registered_run.hpp"
#include "transfer/remote_partial.hpp"
#include "transfer/remote_placement.hpp"
#include "transfer/sftp_upload.hpp"
#include "transfer/transfer_chunk.hpp"
#include "transfer/transfer_paths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <optional>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

// Chunks read ahead per SFTP channel of the source.
constexpr std::size_t kCopyReadsPerLane = 2;

namespace {

[[noreturn]] void fail(std::string text) { throw TransferFailure{std::move(text)}; }

// One chunk being read into its buffer; `done` answers the read's error, if any.
struct PendingRead {
  PipelinedWriter::Buffer buffer;
  std::shared_ptr<runtime::ReplySlot<std::optional<sftp::SftpError>>> done;
};

// Owns what the read needs, so it may outlive its caller.
asio::awaitable<void> read_chunk(std::shared_ptr<sftp::SftpSession> session, std::string handle, std::uint64_t offset,
                                 PipelinedWriter::Buffer buffer,
                                 std::shared_ptr<runtime::ReplySlot<std::optional<sftp::SftpError>>> done) {
  // The coroutine is spawned detached, so the slot is what carries an error back to run_copy(); on
  // success it is set too, with an empty optional.
  std::optional<sftp::SftpError> failure;
  try {
    co_await session->read_range_into(std::move(handle), offset, std::move(buffer));
  } catch (const sftp::SftpError& error) {
    failure = error;
  }
  done->set(std::move(failure));
}

PendingRead start_read(const asio::any_io_executor& executor, const FileLane& lane, std::uint64_t offset,
                       PipelinedWriter::Buffer buffer) {
  // The buffer is shared here first and moved into the coroutine after, so the queue entry and the
  // running read hold the same bytes.
  PendingRead read{buffer, runtime::make_reply_slot<std::optional<sftp::SftpError>>(executor)};
  auto work = read_chunk(lane.session, lane.handle, offset, std::move(buffer), read.done);
  asio::co_spawn(executor, std::move(work), asio::detached);
  return read;
}

// Waits for every read still running, so none outlives the handles.
asio::awaitable<void> settle_reads(std::deque<PendingRead>& reads) {
  while (!reads.empty()) {
    co_await reads.front().done->wait();
    reads.pop_front();
  }
}

// Holds references into the frame of sftp_transfer_remote(), which awaits the whole run and so
// outlives it.
struct Copy {
  TransferServices& services;
  const RemoteCopyRequest& request;
  std::shared_ptr<ssh::SshConnection> source;
  std::shared_ptr<ssh::SshConnection> destination;
  std::string partial;
};

asio::awaitable<std::uint64_t> run_copy(Copy& copy, const CancelFlag& flag) {
  const std::string& from = copy.request.from_path;
  const std::string& to = copy.request.to_path;
  const std::shared_ptr<sftp::SftpSession>& reader = copy.source->sftp_shared();
  const std::shared_ptr<sftp::SftpSession>& writer_session = copy.destination->sftp_shared();

  sftp::SftpAttributes attrs;
  try {
    attrs = co_await reader->stat(from);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Lecture de {} impossible : {}", from, error.description()));
  }
  if (attrs.is_dir()) fail("Le pont ne copie que des fichiers pour l'instant.");
  // A FIFO or a device would hold the source's SFTP session in its open.
  try {
    ssh::require_regular_file(attrs);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Lecture de {} impossible : {}", from, error.description()));
  }
  // 0 stands for an empty file and for a size the server did not give, so the completeness check
  // further down skips it.
  const std::uint64_t expected = attrs.size.value_or(0);

  sftp::SftpFile source;
  try {
    source = co_await sftp::open_file(reader, from, sftp::kOpenRead);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Ouverture de {} impossible : {}", from, error.description()));
  }
  // Done only once the source is open, so an unreadable source leaves no new folders on the
  // destination.
  co_await ensure_destination_folders(*copy.destination, to);
  RemotePartial opened = co_await open_remote_partial(writer_session, copy.partial, to, false, 0);
  sftp::SftpFile target = std::move(opened.file);

  const std::string& id = copy.request.transfer_id;
  ProgressPacer pacer(copy.services.clock);
  std::uint64_t copied = 0;
  EarlyFlush flush(co_await asio::this_coro::executor, copy.destination, writer_session, copy.partial, expected);
  // The writer calls this as writes are acknowledged in order, so `copied` counts bytes the
  // destination has confirmed, not bytes read. The total is raised with it when the source grew:
  // 120 bytes copied of 100 expected are reported as 120 of 120.
  auto on_chunk = [&](std::size_t length) {
    flush.written(length);
    copied += length;
    if (pacer.due()) {
      copy.source->touch();
      copy.destination->touch();
      copy.services.progress({id, copied, std::max(expected, copied)});
    }
  };
  // The source is read on every SFTP channel its connection gives, ahead of the
  // writes by a bounded number of chunks, so memory stays with the chunks in flight.
  // The writes keep to one channel, in order (see file_lanes.hpp).
  FileLanes readers = co_await open_read_lanes(*copy.source, reader, source.handle(), from, expected);
  const std::size_t reads_ahead = kCopyReadsPerLane * readers.lanes.size();
  PipelinedWriter writer(writer_session, target.handle(), 0, kUploadBytesInFlight, on_chunk);
  std::deque<PendingRead> reads;
  std::uint64_t next_read = 0;
  std::size_t next_reader = 0;
  bool end_seen = false;  // a short chunk was read: nothing is asked for past it
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  try {
    for (;;) {
      // The reads are settled first because they use the source's handles, then abandon() waits
      // for the writes. What stop_if_cancelled() throws is a TransferFailure, so the SftpError
      // handler below does not turn it into a write error.
      if (flag->load()) {
        co_await settle_reads(reads);
        co_await writer.abandon();
        stop_if_cancelled(flag);
      }
      while (!end_seen && reads.size() < reads_ahead) {
        // The writer's spare buffers come back here.
        const FileLane& lane = readers.lanes[next_reader];
        // Lanes take turns while the queue stays in file order: two lanes run four reads, for
        // chunks 0 to 3 on lanes 0, 1, 0, 1. Answers may come in any order, but the front one is
        // awaited first, as the writer appends what it is given without an offset.
        next_reader = (next_reader + 1) % readers.lanes.size();
        reads.push_back(start_read(executor, lane, next_read, writer.take_buffer(kChunkSize)));
        next_read += kChunkSize;
      }
      if (reads.empty()) break;
      PendingRead read = std::move(reads.front());
      reads.pop_front();
      std::optional<sftp::SftpError> failure = co_await read.done->wait();
      // abandon() also forgets a write failure found meanwhile, so the read error is the one
      // reported.
      if (failure) {
        co_await settle_reads(reads);
        co_await writer.abandon();
        fail(fmt::format("Lecture de {} impossible : {}", from, failure->description()));
      }
      std::size_t length = read.buffer->size();
      // A file of two and a half chunks gives two full chunks, a half one that sets end_seen, then
      // an empty one already asked for, which is skipped. A file of exactly two chunks ends on the
      // empty third.
      if (length < kChunkSize) end_seen = true;
      if (length == 0) continue;
      co_await writer.push(std::move(read.buffer), length);
    }
    // The last writes are still in flight when the loop ends, and their failure surfaces here,
    // before anything is renamed.
    co_await writer.drain();
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Écriture de {} impossible : {}", copy.partial, error.description()));
  }
  co_await readers.close_extra();

  try {
    // Asked for before the rename, so the target's name is not given to data the server was never
    // told to flush, where it offers fsync.
    if (writer_session->extensions().fsync) co_await writer_session->fsync(target.handle());
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Finalisation de {} impossible : {}", copy.partial, error.description()));
  }
  co_await flush.finish();
  target = sftp::SftpFile();
  // Throwing here keeps a short copy from replacing the target; the partial stays.
  if (expected != 0 && copied != expected) {
    fail(fmt::format("Transfert incomplet : {} octets écrits sur {} attendus.", copied, expected));
  }
  try {
    const std::optional<std::uint32_t> modified =
        attrs.times ? std::optional<std::uint32_t>(attrs.times->mtime) : std::nullopt;
    co_await place_remote_partial(*writer_session, copy.partial, to, modified);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Finalisation de {} impossible : {}", to, error.description()));
  }
  // The pacer may have held back the last report, so the final count is sent regardless.
  copy.services.progress({id, copied, std::max(expected, copied)});
  co_return copied;
}

}  // namespace

// Creates the missing parents of `to_path`, outermost first: for "/srv/a/b.txt" it tries "/srv/a",
// and if that stat fails, goes through "/srv" and "/srv/a". Any stat error counts as absent, which
// leaves mkdir to give the error shown.
asio::awaitable<void> ensure_destination_folders(ssh::SshConnection& destination, const std::string& to_path) {
  sftp::SftpSession& session = destination.sftp();
  auto slash = to_path.rfind('/');
  if (slash == std::string::npos || slash == 0) co_return;
  std::string parent = to_path.substr(0, slash);
  bool present = true;
  try {
    co_await session.stat(parent);
  } catch (const sftp::SftpError&) {
    present = false;
  }
  if (present) co_return;
  std::string prefix;
  std::string_view rest = parent;
  while (!rest.empty()) {
    auto cut = rest.find('/');
    std::string_view component = rest.substr(0, cut);
    // Without the npos case, cut + 1 would wrap to 0 and `rest` would never shrink.
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (component.empty()) continue;
    prefix += '/';
    prefix += component;
    bool exists = true;
    try {
      co_await session.stat(prefix);
    } catch (const sftp::SftpError&) {
      exists = false;
    }
    if (exists) continue;
    std::optional<std::string> failure;
    try {
      co_await session.mkdir(prefix);
    } catch (const sftp::SftpError& error) {
      failure = fmt::format("Création du dossier {} impossible côté destination : {}", prefix, error.description());
    }
    if (failure) fail(std::move(*failure));
  }
}

asio::awaitable<std::uint64_t> sftp_transfer_remote(TransferServices services, RemoteCopyRequest request) {
  check_bridge_path(request.from_path);
  check_bridge_path(request.to_path);
  if (request.from_connection == request.to_connection) {
    throw CommandError("Même serveur : la copie locale au serveur fait déjà ce travail.");
  }
  // Taken before connecting, so a rival transfer is refused early, and declared before the leases,
  // so it is released after them and still covers the removal of the partial.
  PartialClaim claim(request.to_connection, partial_path_for(request.to_path));
  auto source = co_await ssh::get_connection(services.pool, request.from_connection);
  auto destination = co_await ssh::get_connection(services.pool, request.to_connection);
  TransferOutcome outcome;
  {
    ssh::ConnectionLease source_lease(source);
    ssh::ConnectionLease destination_lease(destination);
    Copy copy{services, request, source, destination, partial_path_for(request.to_path)};
    TransferBody body = [&copy](const CancelFlag& flag) { return run_copy(copy, flag); };
    outcome = co_await run_registered(services.registry, request.transfer_id, std::move(body));
    // By now run_copy() has returned and its writes are settled, so none can follow the removal.
    // Other failures leave the partial where it is.
    if (outcome.cancelled()) {
      try {
        co_await destination->sftp().remove(copy.partial);
      } catch (const sftp::SftpError&) {
        // Already gone, or the session with it.
      }
    }
    runtime::diag("pont {} -> {} : {}", request.from_path, request.to_path, debug_notation(outcome));
    // The leases end here, the destination's first.
  }
  co_return answer_of(outcome);
}

}  // namespace velmar::transfer
