// Bindings of the commands of transfers and digests.
#include "app/command_table.hpp"
#include "app/window_progress.hpp"

#include "platform/folders.hpp"
#include "text/paths.hpp"
#include "transfer/local_digest.hpp"
#include "transfer/remote_copy.hpp"
#include "transfer/remote_digest.hpp"
#include "transfer/sftp_download.hpp"
#include "transfer/sftp_upload.hpp"

namespace velmar::app {
namespace {

// Gathers what the three transfers share. The progress sink is bound to the calling window, so
// each transfer reports to the window that started it even when several run at once.
transfer::TransferServices transfer_services(const CommandContext& context) {
  return transfer::TransferServices{context.state<ssh::ConnectionPool>(), context.state<transfer::TransferRegistry>(),
                                    window_progress(context)};
}

std::string expanded_local_path(const std::string& path) { return text::expand_home(path, platform::home_dir()); }

const CommandEntry kCommands[] = {
    {"sftp_upload", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       transfer::UploadRequest request;
       request.connection_id = a.required<std::string>("connectionId");
       // The home folder is looked up on each call, after local_path has read the argument. The
       // remote path gets no such step, since the home folder of this machine means nothing on the
       // server.
       request.local_path = expanded_local_path(a.local_path("localPath"));
       request.remote_path = a.remote_path("remotePath");
       // The id is chosen by the page, which can therefore send sftp_transfer_cancel with it while
       // the answer to this call is still awaited.
       request.transfer_id = a.required<std::string>("transferId");
       request.resume = a.required<bool>("resume");
       auto services = transfer_services(c);
       co_return co_await transfer::sftp_upload(std::move(services), c.app->runtime.blocking_pool(),
                                                std::move(request));
     }},
    {"sftp_download", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       transfer::DownloadRequest request;
       request.connection_id = a.required<std::string>("connectionId");
       request.remote_path = a.remote_path("remotePath");
       request.local_path = expanded_local_path(a.local_path("localPath"));
       request.transfer_id = a.required<std::string>("transferId");
       request.resume = a.required<bool>("resume");
       auto services = transfer_services(c);
       co_return co_await transfer::sftp_download(std::move(services), c.app->runtime.blocking_pool(),
                                                  std::move(request));
     }},
    {"sftp_transfer_remote", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       transfer::RemoteCopyRequest request;
       request.from_connection = a.required<std::string>("fromConnection");
       request.from_path = a.remote_path("fromPath");
       request.to_connection = a.required<std::string>("toConnection");
       request.to_path = a.remote_path("toPath");
       request.transfer_id = a.required<std::string>("transferId");
       auto services = transfer_services(c);
       // No blocking pool is passed, unlike in the upload and the download: neither end of this
       // copy is a local file.
       co_return co_await transfer::sftp_transfer_remote(std::move(services), std::move(request));
     }},
    {"sftp_sha256", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.remote_path("path");
       co_return co_await transfer::sftp_sha256(c.state<ssh::ConnectionPool>(), std::move(id), std::move(path));
     }},
    {"local_sha256", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto path = a.local_path("path");
       // A local digest needs no connection and no registry; it gets the blocking pool, so that
       // reading a large file need not hold a runtime worker.
       co_return co_await transfer::local_sha256(c.app->runtime.blocking_pool(), std::move(path));
     }},
};

}  // namespace

// Stands outside the anonymous namespace to match its declaration in the header, which
// transfer_services above already relies on.
transfer::ProgressSink window_progress(const CommandContext& context) {
  AppServices* app = context.app;
  // Copied out of the context, which the sink can outlive; a reference would leave later progress
  // events with a dangling label.
  std::string label = context.window_label;
  return [app, label](const transfer::TransferProgress& progress) {
    app->events.emit_to(label, "transfer:progress", transfer::transfer_progress_json(progress));
  };
}

std::span<const CommandEntry> transfer_command_entries() { return kCommands; }

}  // namespace velmar::app
