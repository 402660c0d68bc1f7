#include "transfer/sftp_download.hpp"

#include "runtime/diag.hpp"
#include "runtime/reply_slot.hpp"
#include "ssh/regular_file_read.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "runtime/blocking_job.hpp"
#include "transfer/local_sink.hpp"
#include "transfer/partial_claim.hpp"
#include "transfer/registered_run.hpp"
#include "transfer/transfer_chunk.hpp"
#include "transfer/transfer_paths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <vector>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

namespace {

[[noreturn]] void fail(std::string text) { throw TransferFailure{std::move(text)}; }

struct Download {
  TransferServices& services;
  asio::thread_pool& blocking;
  const DownloadRequest& request;
  std::shared_ptr<ssh::SshConnection> connection;
  std::unique_ptr<LocalSink> sink;
  std::optional<std::uint64_t> modified;  // the remote file's, given to the local copy
};

// The bytes one sequential read asks for when `left` remain by the stat: those and one more, a chunk at most.
std::size_t sized_read(std::uint64_t left) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(left + 1, kChunkSize));
}

asio::awaitable<std::uint64_t> run_sequential(Download& down, const CancelFlag& flag, std::uint64_t total) {
  const std::string& remote = down.request.remote_path;
  const std::shared_ptr<sftp::SftpSession>& session = down.connection->sftp_shared();
  sftp::SftpFile source;
  try {
    source = co_await sftp::open_file(session, remote, sftp::kOpenRead);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Ouverture de {} impossible : {}", remote, error.description()));
  }
  LocalSink& sink = *down.sink;
  const std::string& id = down.request.transfer_id;
  ProgressPacer pacer(down.services.clock);
  const std::uint64_t offset = sink.end();
  down.services.progress({id, offset, std::max(total, offset)});
  auto piece = std::make_shared<std::vector<std::uint8_t>>();
  for (;;) {
    stop_if_cancelled(flag);
    // Up to the size the stat gave and one byte more, so that a file that grew since shows it; past that size,
    // whole chunks as long as it goes on.
    const std::size_t asked = sink.end() < total    ? sized_read(total - sink.end())
                              : sink.end() == total ? 1
                                                    : kChunkSize;
    try {
      if (asked <= session->max_read_length()) {
        // A small rest in a single READ: read_range would ask again after the short reply that ends it.
        *piece = co_await session->read(source.handle(), sink.end(), asked);
      } else {
        piece->resize(asked);
        co_await session->read_range_into(source.handle(), sink.end(), piece);
      }
    } catch (const sftp::SftpError& error) {
      fail(fmt::format("Lecture de {} impossible : {}", remote, error.description()));
    }
    if (piece->empty()) break;
    co_await sink.write(sink.end(), *piece);
    // Fewer bytes than asked, ending at the stat's size: the end, without a READ that only answers EOF.
    if (piece->size() < asked && sink.end() == total) break;
    if (pacer.due()) {
      down.connection->touch();
      down.services.progress({id, sink.end(), total});
    }
  }
  co_await sink.put_in_place(down.modified);
  down.services.progress({id, sink.end(), std::max(total, sink.end())});
  co_return sink.end();
}

// What the chunk workers of one download share. Chunks are handed out by number;
// the only record of which are done is the sink's prefix, so nothing here grows
// with the size the server claims.
struct ParallelState {
  std::vector<std::shared_ptr<sftp::SftpSession>> sessions;  // worker i uses sessions[i % size]
  std::uint64_t base = 0;
  std::uint64_t total = 0;
  std::uint64_t chunk_count = 0;
  std::atomic<std::uint64_t> next_chunk{0};
  std::atomic<std::uint64_t> so_far{0};
};

// Ends with nothing on success, or with the worker's error text.
asio::awaitable<std::optional<std::string>> download_chunk_worker(Download& down, ParallelState& state,
                                                                  const CancelFlag& flag, ProgressPacer& pacer,
                                                                  std::size_t index) {
  const std::string& remote = down.request.remote_path;
  const std::shared_ptr<sftp::SftpSession>& session = state.sessions[index % state.sessions.size()];
  LocalSink& sink = *down.sink;
  sftp::SftpFile source;
  std::optional<std::string> open_error;
  try {
    source = co_await sftp::open_file(session, remote, sftp::kOpenRead);
  } catch (const sftp::SftpError& error) {
    open_error = fmt::format("Ouverture de {} impossible : {}", remote, error.description());
  }
  // Only the first worker's handle is required; the others leave their share to it.
  if (open_error) co_return index == 0 ? open_error : std::nullopt;
  // One buffer per worker for the whole download: a chunk that finishes ahead
  // of the written prefix waits in it.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  try {
    for (;;) {
      if (flag->load() || sink.stopped()) co_return std::nullopt;
      std::uint64_t chunk = state.next_chunk.fetch_add(1);
      if (chunk >= state.chunk_count) co_return std::nullopt;
      std::uint64_t start = state.base + chunk * kChunkSize;
      auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, state.total - start));
      bytes->resize(length);
      std::optional<std::string> error;
      try {
        co_await session->read_range_into(source.handle(), start, bytes);
      } catch (const sftp::SftpError& failure) {
        error = fmt::format("Lecture de {} impossible : {}", remote, failure.description());
      }
      if (!error && bytes->size() < length) {
        error = fmt::format("{} a changé pendant le transfert (fin de fichier inattendue).", remote);
      }
      if (error) {
        // The chunks after this one can never follow on: their writers are let go.
        sink.stop();
        co_return error;
      }
      co_await sink.write(start, *bytes);
      std::uint64_t so_far = state.so_far.fetch_add(length) + length;
      if (pacer.due()) {
        down.connection->touch();
        down.services.progress({down.request.transfer_id, so_far, state.total});
      }
    }
  } catch (const TransferFailure& failure) {
    sink.stop();
    co_return failure.text;
  }
}

using WorkerSlot = runtime::ReplySlot<std::optional<std::string>>;

// One spawned worker; everything it needs outlives it, since run_parallel waits for every slot.
asio::awaitable<void> run_worker(Download* down, std::shared_ptr<ParallelState> state, CancelFlag flag,
                                 ProgressPacer* pacer, std::size_t index, std::shared_ptr<WorkerSlot> slot) {
  std::optional<std::string> error;
  try {
    error = co_await download_chunk_worker(*down, *state, flag, *pacer, index);
  } catch (const std::exception& unexpected) {
    down->sink->stop();
    error = unexpected.what();
  }
  slot->set(std::move(error));
}

asio::awaitable<std::uint64_t> run_parallel(Download& down, const CancelFlag& flag, std::uint64_t total) {
  auto state = std::make_shared<ParallelState>();
  const std::uint64_t offset = down.sink->end();
  state->base = offset;
  state->total = total;
  state->chunk_count = (total - offset + kChunkSize - 1) / kChunkSize;
  state->so_far = offset;
  ProgressPacer pacer(down.services.clock);
  down.services.progress({down.request.transfer_id, offset, total});

  // The workers and the sink's bookkeeping share one strand; each worker reports on its own slot.
  auto executor = co_await asio::this_coro::executor;
  auto strand = asio::make_strand(executor);
  state->sessions = co_await down.connection->bulk_sftp(total - offset > kBulkThreshold ? kBulkChannels : 1);
  // Enough chunks in flight on every channel to cover its window between two chunks.
  std::size_t wanted = std::max(kDownloadWorkers, kWorkersPerChannel * state->sessions.size());
  auto workers = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, state->chunk_count));
  std::vector<std::shared_ptr<WorkerSlot>> slots;
  for (std::size_t index = 0; index < workers; ++index) {
    auto slot = runtime::make_reply_slot<std::optional<std::string>>(executor);
    slots.push_back(slot);
    auto work = run_worker(&down, state, flag, &pacer, index, slot);
    asio::co_spawn(strand, std::move(work), asio::detached);
  }
  std::optional<std::string> first_error;
  for (auto& slot : slots) {
    std::optional<std::string> error = co_await slot->wait();
    if (error && !first_error) first_error = std::move(error);
  }

  stop_if_cancelled(flag);
  if (first_error) fail(std::move(*first_error));
  co_await down.sink->put_in_place(down.modified);
  down.services.progress({down.request.transfer_id, total, total});
  co_return total;
}

asio::awaitable<std::uint64_t> run_download(Download& down, const CancelFlag& flag) {
  // Looked at before anything is opened, on the server or here: a FIFO would hold the server's SFTP session.
  std::optional<std::uint64_t> remote_size;
  try {
    sftp::SftpAttributes attrs = co_await ssh::stat_regular_file(down.connection->sftp(), down.request.remote_path);
    remote_size = attrs.size;
    if (attrs.times) down.modified = attrs.times->mtime;
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Ouverture de {} impossible : {}", down.request.remote_path, error.description()));
  }
  down.sink = co_await LocalSink::open(down.blocking, down.request.local_path, down.request.resume, remote_size);
  std::uint64_t offset = down.sink->end();
  std::uint64_t total = remote_size.value_or(0);
  if (total > offset && total - offset > kChunkSize) co_return co_await run_parallel(down, flag, total);
  co_return co_await run_sequential(down, flag, total);
}

}  // namespace

asio::awaitable<std::uint64_t> sftp_download(TransferServices services, asio::thread_pool& blocking,
                                             DownloadRequest request) {
  check_transfer_local_path(request.local_path);
  const std::string partial = partial_path_for(request.local_path);
  PartialClaim claim(partial);
  auto connection = co_await ssh::get_connection(services.pool, request.connection_id);
  Download down{services, blocking, request, std::move(connection), nullptr};
  TransferBody body = [&down](const CancelFlag& flag) { return run_download(down, flag); };
  TransferOutcome outcome = co_await run_registered(services.registry, request.transfer_id, std::move(body));
  down.sink.reset();
  if (outcome.cancelled()) std::remove(partial.c_str());
  runtime::diag("download {} : {}", request.remote_path, debug_notation(outcome));
  co_return answer_of(outcome);
}

}  // namespace velmar::transfer
