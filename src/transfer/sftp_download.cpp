#include "transfer/sftp_download.hpp"

#include "runtime/diag.hpp"
#include "runtime/reply_slot.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "transfer/blocking_job.hpp"
#include "transfer/local_file.hpp"
#include "transfer/registered_run.hpp"
#include "transfer/transfer_chunk.hpp"
#include "transfer/transfer_paths.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <mutex>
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
  std::string partial;
};

// Gives the partial file the permission bits of the file it replaces, then renames it.
void put_in_place(const LocalFile& file, const std::string& partial, const std::string& target) {
  if (auto mode = regular_file_mode(target)) {
    if (::fchmod(file.fd(), *mode) != 0) {
      fail(fmt::format("Finalisation de {} impossible : {}", target, os_error_text(errno)));
    }
  }
  if (std::rename(partial.c_str(), target.c_str()) != 0) {
    fail(fmt::format("Finalisation de {} impossible : {}", target, os_error_text(errno)));
  }
}

asio::awaitable<void> write_local(asio::thread_pool& blocking, const LocalFile& file, const std::uint8_t* bytes,
                                  std::size_t length, std::uint64_t offset, const std::string& partial) {
  auto write = [&file, bytes, length, offset] { file.write_at(bytes, length, offset); };
  std::optional<int> error;
  try {
    auto writing = run_blocking(blocking, std::move(write));
    co_await std::move(writing);
  } catch (const LocalFileError& failure) {
    error = failure.error_number;
  }
  if (error) fail(fmt::format("Écriture de {} impossible : {}", partial, os_error_text(*error)));
}

asio::awaitable<std::uint64_t> run_sequential(Download& down, const CancelFlag& flag, std::uint64_t offset,
                                              std::uint64_t total) {
  const std::string& remote = down.request.remote_path;
  const std::shared_ptr<sftp::SftpSession>& session = down.connection->sftp_shared();
  sftp::SftpFile source;
  try {
    source = co_await sftp::open_file(session, remote, sftp::kOpenRead);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Ouverture de {} impossible : {}", remote, error.description()));
  }
  LocalFile file;
  try {
    file = offset != 0 ? LocalFile::open(down.partial, O_WRONLY) : LocalFile::open(down.partial, O_WRONLY | O_CREAT | O_TRUNC);
  } catch (const LocalFileError& error) {
    if (offset != 0) fail(fmt::format("Reprise de {} impossible : {}", down.partial, os_error_text(error.error_number)));
    fail(fmt::format("Écriture de {} impossible : {}", down.partial, os_error_text(error.error_number)));
  }

  const std::string& id = down.request.transfer_id;
  ProgressPacer pacer(down.services.clock);
  std::uint64_t so_far = offset;
  down.services.progress({id, offset, std::max(total, offset)});
  for (;;) {
    stop_if_cancelled(flag);
    std::vector<std::uint8_t> piece;
    try {
      piece = co_await session->read_range(source.handle(), so_far, kChunkSize);
    } catch (const sftp::SftpError& error) {
      fail(fmt::format("Lecture de {} impossible : {}", remote, error.description()));
    }
    if (piece.empty()) break;
    co_await write_local(down.blocking, file, piece.data(), piece.size(), so_far, down.partial);
    so_far += piece.size();
    if (pacer.due()) {
      down.connection->touch();
      down.services.progress({id, so_far, total});
    }
  }
  put_in_place(file, down.partial, down.request.local_path);
  down.services.progress({id, so_far, std::max(total, so_far)});
  co_return so_far;
}

// What the chunk workers of one download share.
struct ParallelState {
  std::uint64_t base = 0;
  std::uint64_t total = 0;
  std::uint64_t chunk_count = 0;
  LocalFile file;
  std::atomic<std::uint64_t> next_chunk{0};
  std::mutex done_mutex;
  std::vector<bool> chunk_done;
  std::atomic<std::uint64_t> so_far{0};

  // Chunks complete from the first one on, up to the first that is not.
  std::uint64_t complete_prefix() {
    std::lock_guard lock(done_mutex);
    std::uint64_t k = 0;
    while (k < chunk_done.size() && chunk_done[k]) ++k;
    return k;
  }
};

// Ends with nothing on success, or with the worker's error text.
asio::awaitable<std::optional<std::string>> download_chunk_worker(Download& down, ParallelState& state,
                                                                  const CancelFlag& flag, ProgressPacer& pacer,
                                                                  std::size_t index) {
  const std::string& remote = down.request.remote_path;
  const std::shared_ptr<sftp::SftpSession>& session = down.connection->sftp_shared();
  sftp::SftpFile source;
  std::optional<std::string> open_error;
  try {
    source = co_await sftp::open_file(session, remote, sftp::kOpenRead);
  } catch (const sftp::SftpError& error) {
    open_error = fmt::format("Ouverture de {} impossible : {}", remote, error.description());
  }
  // Only the first worker's handle is required; the others leave their share to it.
  if (open_error) co_return index == 0 ? open_error : std::nullopt;
  try {
    for (;;) {
      if (flag->load()) co_return std::nullopt;
      std::uint64_t chunk = state.next_chunk.fetch_add(1);
      if (chunk >= state.chunk_count) co_return std::nullopt;
      std::uint64_t start = state.base + chunk * kChunkSize;
      auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, state.total - start));
      std::vector<std::uint8_t> bytes;
      try {
        bytes = co_await session->read_range(source.handle(), start, length);
      } catch (const sftp::SftpError& error) {
        co_return fmt::format("Lecture de {} impossible : {}", remote, error.description());
      }
      if (bytes.size() < length) {
        co_return fmt::format("{} a changé pendant le transfert (fin de fichier inattendue).", remote);
      }
      co_await write_local(down.blocking, state.file, bytes.data(), length, start, down.partial);
      {
        std::lock_guard lock(state.done_mutex);
        state.chunk_done[chunk] = true;
      }
      std::uint64_t so_far = state.so_far.fetch_add(length) + length;
      if (pacer.due()) {
        down.connection->touch();
        down.services.progress({down.request.transfer_id, so_far, state.total});
      }
    }
  } catch (const TransferFailure& failure) {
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
    error = unexpected.what();
  }
  slot->set(std::move(error));
}

asio::awaitable<std::uint64_t> run_parallel(Download& down, const CancelFlag& flag, std::uint64_t offset,
                                            std::uint64_t total) {
  auto state = std::make_shared<ParallelState>();
  state->base = offset;
  state->total = total;
  state->chunk_count = (total - offset + kChunkSize - 1) / kChunkSize;
  state->chunk_done.assign(state->chunk_count, false);
  state->so_far = offset;
  try {
    state->file = LocalFile::open(down.partial, O_WRONLY | O_CREAT | (offset == 0 ? O_TRUNC : 0));
  } catch (const LocalFileError& error) {
    fail(fmt::format("Écriture de {} impossible : {}", down.partial, os_error_text(error.error_number)));
  }
  ProgressPacer pacer(down.services.clock);
  down.services.progress({down.request.transfer_id, offset, total});

  // The workers interleave on one strand; each reports on its own slot.
  auto executor = co_await asio::this_coro::executor;
  auto strand = asio::make_strand(executor);
  auto workers = static_cast<std::size_t>(std::min<std::uint64_t>(kDownloadWorkers, state->chunk_count));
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
  if (first_error) {
    std::uint64_t kept = std::min(offset + state->complete_prefix() * kChunkSize, total);
    try {
      state->file.truncate(kept);
    } catch (const LocalFileError&) {
      // The error already chosen is the answer.
    }
    fail(std::move(*first_error));
  }
  put_in_place(state->file, down.partial, down.request.local_path);
  down.services.progress({down.request.transfer_id, total, total});
  co_return total;
}

asio::awaitable<std::uint64_t> run_download(Download& down, const CancelFlag& flag) {
  std::uint64_t offset = 0;
  if (down.request.resume) offset = local_length(down.partial).value_or(0);
  std::optional<std::uint64_t> remote_size;
  try {
    sftp::SftpAttributes attrs = co_await down.connection->sftp().stat(down.request.remote_path);
    remote_size = attrs.size;
  } catch (const sftp::SftpError&) {
    // Unknown size: the open that follows reports a missing file.
  }
  // A partial longer than the file holds bytes that are not the file's: start again.
  if (remote_size && offset > *remote_size) offset = 0;
  std::uint64_t total = remote_size.value_or(0);
  if (total > offset && total - offset > kChunkSize) co_return co_await run_parallel(down, flag, offset, total);
  co_return co_await run_sequential(down, flag, offset, total);
}

}  // namespace

asio::awaitable<std::uint64_t> sftp_download(TransferServices services, asio::thread_pool& blocking,
                                             DownloadRequest request) {
  check_transfer_local_path(request.local_path);
  auto connection = co_await ssh::get_connection(services.pool, request.connection_id);
  Download down{services, blocking, request, std::move(connection), partial_path_for(request.local_path)};
  TransferBody body = [&down](const CancelFlag& flag) { return run_download(down, flag); };
  TransferOutcome outcome = co_await run_registered(services.registry, request.transfer_id, std::move(body));
  if (outcome.cancelled()) std::remove(down.partial.c_str());
  runtime::diag("download {} : {}", request.remote_path, debug_notation(outcome));
  co_return answer_of(outcome);
}

}  // namespace velmar::transfer
