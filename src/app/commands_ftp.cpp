// Bindings of the FTP and FTPS commands.
#include "app/command_table.hpp"
#include "app/connect_environment.hpp"

#include "ftp/ftp_commands.hpp"

namespace velmar::app {
namespace {

const CommandEntry kCommands[] = {
    {"ftp_connect", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       ftp::FtpConnectParams params;
       params.host = a.required<std::string>("host");
       params.port = a.required<std::uint16_t>("port");
       params.user = a.required<std::string>("user");
       params.password = a.optional<runtime::SecretText>("password");
       params.secure = a.required<bool>("secure");
       params.profile_id = a.optional<std::string>("profileId");
       auto& blocking = c.app->runtime.blocking_pool();
       auto secret = ftp_profile_secret(blocking);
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
       auto path = a.required<std::string>("path");
       co_return co_await ftp::ftp_list_dir(c.state<ftp::FtpPool>(), std::move(id), std::move(path));
     }},
    {"ftp_mkdir", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.required<std::string>("path");
       co_return co_await ftp::ftp_mkdir(c.state<ftp::FtpPool>(), std::move(id), std::move(path));
     }},
    {"ftp_rename", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto from = a.required<std::string>("from");
       auto to = a.required<std::string>("to");
       co_return co_await ftp::ftp_rename(c.state<ftp::FtpPool>(), std::move(id), std::move(from), std::move(to));
     }},
    {"ftp_remove", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.required<std::string>("path");
       auto is_dir = a.required<bool>("isDir");
       co_return co_await ftp::ftp_remove(c.state<ftp::FtpPool>(), std::move(id), std::move(path), is_dir);
     }},
    {"ftp_remove_all", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto id = a.required<std::string>("connectionId");
       auto path = a.required<std::string>("path");
       co_return co_await ftp::ftp_remove_all(c.state<ftp::FtpPool>(), std::move(id), std::move(path));
     }},
};

}  // namespace

std::span<const CommandEntry> ftp_command_entries() { return kCommands; }

}  // namespace velmar::app
