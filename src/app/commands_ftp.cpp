// Bindings of the FTP and FTPS commands.
#include "app/command_table.hpp"
#include "app/connect_environment.hpp"
#include "app/window_progress.hpp"

#include "ftp/ftp_commands.hpp"
#include "ftp/ftp_text.hpp"
#include "ftp/ftp_transfer.hpp"
#include "platform/folders.hpp"
#include "text/paths.hpp"

namespace velmar::app {
namespace {

// A server path from the page: its raw-byte characters become the bytes a listing gave them, so an action on a row
// names that entry and no other. The FTP commands refuse the bytes that would cut or add a command line.
std::string ftp_path(const CommandArgs& a, std::string_view key) {
  return path_bytes_from_page(a.required<std::string>(key));
}

// Gathers what both transfer directions need: the pool and the registry come from the context's
// state, while the progress reporter is made for the call at hand from its own context.
ftp::FtpTransferServices ftp_transfer_services(const CommandContext& context) {
  return ftp::FtpTransferServices{context.state<ftp::FtpPool>(), context.state<transfer::TransferRegistry>(),
                                  window_progress(context)};
}

// The arguments of both directions, in the page's order.
ftp::FtpTransferRequest ftp_transfer_request(const CommandArgs& a, bool download) {
  // The fields are filled by separate statements, which fixes the order of the reads: a read that
  // throws ends the sequence there, so with two bad arguments the earlier one is reported.
  ftp::FtpTransferRequest request;
  request.connection_id = a.required<std::string>("connectionId");
  if (download) {
    // The source is read before the target: for a download that is the remote path first, for an
    // upload the local one.
    request.remote_path = ftp_path(a, "remotePath");
    // Only the local path has its home shorthand expanded, since home_dir() is the home on this
    // machine and means nothing on the server.
    request.local_path = text::expand_home(a.local_path("localPath"), platform::home_dir());
  } else {
    // Same two reads as in the other branch, swapped; keep the conversions of both branches alike
    // when changing one.
    request.local_path = text::expand_home(a.local_path("localPath"), platform::home_dir());
    request.remote_path = ftp_path(a, "remotePath");
  }
  // The page chooses the transfer id and sends it with the call; no id is made up here.
  request.transfer_id = a.required<std::string>("transferId");
  // Required in both directions, so the page has to say false for a fresh transfer instead of
  // leaving the argument out.
  request.resume = a.required<bool>("resume");
  return request;
}

// All entries are asynchronous: the first handler is null and the second a coroutine. Arguments
// and context are taken by value, so they live in the coroutine frame across each suspension;
// reference parameters could dangle there. The lambdas must stay without captures, or they would
// no longer convert to AsyncHandler.
const CommandEntry kCommands[] = {
    {"ftp_connect", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       ftp::FtpConnectParams params;
       params.host = a.required<std::string>("host");
       // The 16-bit type holds 0 to 65535, the range of a TCP port; a value such as 70000 has no
       // place in it.
       params.port = a.required<std::uint16_t>("port");
       params.user = a.required<std::string>("user");
       // Held as SecretText, not as a plain string, and optional, so a call without a password
       // still gets as far as ftp_connect.
       params.password = a.optional<runtime::SecretText>("password");
       params.secure = a.required<bool>("secure");
       params.profile_id = a.optional<std::string>("profileId");
       // Taken by reference, so the secret lookup and the connect use the runtime's one blocking
       // pool.
       auto& blocking = c.app->runtime.blocking_pool();
       auto secret = ftp_profile_secret(blocking);
       // Gets both the parameters, with their optional password and profile id, and the profile's
       // secret source; the choice between them is made in ftp_connect.
       co_return co_await ftp::ftp_connect(c.state<ftp::FtpPool>(), blocking, std::move(params), std::move(secret));
     }},
    {"ftp_disconnect", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       co_return co_await ftp::ftp_disconnect(c.state<ftp::FtpPool>(), std::move(id));
     }},
    {"ftp_home_dir", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       co_return co_await ftp::ftp_home_dir(c.state<ftp::FtpPool>(), std::move(id));
     }},
    {"ftp_list_dir", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Goes through ftp_path, as every server path in this table does; a plain
       // required<std::string> would leave the page's raw-byte characters in the name.
       auto path = ftp_path(a, "path");
       co_return co_await ftp::ftp_list_dir(c.state<ftp::FtpPool>(), std::move(id), std::move(path));
     }},
    {"ftp_mkdir", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = ftp_path(a, "path");
       co_return co_await ftp::ftp_mkdir(c.state<ftp::FtpPool>(), std::move(id), std::move(path));
     }},
    {"ftp_rename", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       // Both names are converted, the new one included. Reading them into locals keeps "from"
       // before "to", which the evaluation order of call arguments would not promise.
       auto from = ftp_path(a, "from");
       auto to = ftp_path(a, "to");
       co_return co_await ftp::ftp_rename(c.state<ftp::FtpPool>(), std::move(id), std::move(from), std::move(to));
     }},
    {"ftp_remove", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = ftp_path(a, "path");
       // The page states whether the entry is a directory; the value is handed on without asking
       // the server here.
       auto is_dir = a.required<bool>("isDir");
       co_return co_await ftp::ftp_remove(c.state<ftp::FtpPool>(), std::move(id), std::move(path), is_dir);
     }},
    {"ftp_remove_all", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       // Unlike ftp_remove, this command takes no isDir flag.
       auto id = a.required<std::string>("connectionId");
       auto path = ftp_path(a, "path");
       co_return co_await ftp::ftp_remove_all(c.state<ftp::FtpPool>(), std::move(id), std::move(path));
     }},
    {"ftp_download", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       // The flag picks the download order of reads; the request is complete before the services
       // are built, so a bad argument ends the call first.
       auto request = ftp_transfer_request(a, true);
       auto services = ftp_transfer_services(c);
       co_return co_await ftp::ftp_download(std::move(services), c.app->runtime.blocking_pool(), std::move(request));
     }},
    {"ftp_upload", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       // With false the local path, which is the source here, is read first.
       auto request = ftp_transfer_request(a, false);
       auto services = ftp_transfer_services(c);
       co_return co_await ftp::ftp_upload(std::move(services), c.app->runtime.blocking_pool(), std::move(request));
     }},
    {"ftp_read_text", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = ftp_path(a, "path");
       // The page's limit is passed on as it came, with no default and no cap applied at this
       // point.
       auto max_bytes = a.required<std::uint64_t>("maxBytes");
       co_return co_await ftp::ftp_read_text(c.state<ftp::FtpPool>(), std::move(id), std::move(path), max_bytes);
     }},
    {"ftp_write_text", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = ftp_path(a, "path");
       // Only paths go through the raw-byte conversion; the content is passed on as the text the
       // page sent.
       auto content = a.required<std::string>("content");
       co_return co_await ftp::ftp_write_text(c.state<ftp::FtpPool>(), std::move(id), std::move(path),
                                              std::move(content));
     }},
    {"ftp_stat", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = ftp_path(a, "path");
       co_return co_await ftp::ftp_stat(c.state<ftp::FtpPool>(), std::move(id), std::move(path));
     }},
};

}  // namespace

// The span views the static table and owns nothing. Each bindings file can call its table
// kCommands because the anonymous namespace keeps the name local.
std::span<const CommandEntry> ftp_command_entries() { return kCommands; }

}  // namespace velmar::app
