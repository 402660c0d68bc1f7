#pragma once
// The two commands the command table answers itself.
#include "app/app_services.hpp"
#include "app/command_args.hpp"

namespace velmar::app {

Json sftp_transfer_cancel(const CommandArgs& args, CommandContext& context);
Json cursor_client_point(const CommandArgs& args, CommandContext& context);

}  // namespace velmar::app
