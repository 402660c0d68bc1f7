#include "transfer/remote_copy.hpp"

#include "runtime/command_error.hpp"
#include "runtime/diag.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "transfer/partial_claim.hpp"
#include "transfer/pipelined_writer.hpp"
#include "transfer/registered_run.hpp"
#include "transfer/remote_partial.hpp"
#include "transfer/remote_placement.hpp"
#include "transfer/transfer_chunk.hpp"
#include "transfer/transfer_paths.hpp"
#include "transfer/sftp_upload.hpp"

#include <fmt/format.h>

namespace velmar::transfer {

namespace sftp = ssh::sftp;

namespace {

[[noreturn]] void fail(std::string text) { throw TransferFailure{std::move(text)}; }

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
  const std::uint64_t expected = attrs.size.value_or(0);

  sftp::SftpFile source;
  try {
    source = co_await sftp::open_file(reader, from, sftp::kOpenRead);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Ouverture de {} impossible : {}", from, error.description()));
  }
  co_await ensure_destination_folders(*copy.destination, to);
  RemotePartial opened = co_await open_remote_partial(writer_session, copy.partial, to, false, 0);
  sftp::SftpFile target = std::move(opened.file);

  const std::string& id = copy.request.transfer_id;
  ProgressPacer pacer(copy.services.clock);
  std::uint64_t copied = 0;
  auto on_chunk = [&](std::size_t length) {
    copied += length;
    if (pacer.due()) {
      copy.source->touch();
      copy.destination->touch();
      copy.services.progress({id, copied, std::max(expected, copied)});
    }
  };
  PipelinedWriter writer(writer_session, target.handle(), 0, kUploadChunksInFlight, on_chunk);
  std::uint64_t position = 0;
  try {
    for (;;) {
      if (flag->load()) {
        co_await writer.abandon();
        stop_if_cancelled(flag);
      }
      // The writer's spare buffers come back here, so memory stays with the chunks in flight.
      PipelinedWriter::Buffer buffer = writer.take_buffer(kChunkSize);
      std::optional<std::string> read_error;
      try {
        co_await reader->read_range_into(source.handle(), position, buffer);
      } catch (const sftp::SftpError& error) {
        read_error = fmt::format("Lecture de {} impossible : {}", from, error.description());
      }
      if (read_error) {
        co_await writer.abandon();
        fail(std::move(*read_error));
      }
      std::size_t length = buffer->size();
      if (length == 0) break;
      position += length;
      co_await writer.push(std::move(buffer), length);
    }
    co_await writer.drain();
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Écriture de {} impossible : {}", copy.partial, error.description()));
  }

  try {
    if (writer_session->extensions().fsync) co_await writer_session->fsync(target.handle());
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Finalisation de {} impossible : {}", copy.partial, error.description()));
  }
  target = sftp::SftpFile();
  if (expected != 0 && copied != expected) {
    fail(fmt::format("Transfert incomplet : {} octets écrits sur {} attendus.", copied, expected));
  }
  try {
    co_await place_remote_partial(*writer_session, copy.partial, to);
  } catch (const sftp::SftpError& error) {
    fail(fmt::format("Finalisation de {} impossible : {}", to, error.description()));
  }
  copy.services.progress({id, copied, std::max(expected, copied)});
  co_return copied;
}

}  // namespace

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
