#pragma once
// A long local copy or removal run on the pool for blocking jobs. Given the
// page's progress id, its "local:progress" events go to the window that asked
// (a first one with the totals, then at most one per 100 ms), and
// `sftp_transfer_cancel` with that id stops it.
#include "app/app_services.hpp"
#include "local/local_commands.hpp"

#include <asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <string>

namespace velmar::app {

using LocalJob = std::function<Json(const local::LocalWatch&)>;

// {"id", "entries", "entriesTotal", "bytes", "bytesTotal"} in that order.
Json local_progress_json(const std::string& id, const local::LocalProgress& progress);

asio::awaitable<Json> run_local_work(CommandContext context, std::optional<std::string> progress_id, LocalJob job);

}  // namespace velmar::app
