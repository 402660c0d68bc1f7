/*
 * Cancels a transfer by its id, and reports the mouse cursor relative to the client area of the
 * calling window.
 */
#include "app/core_commands.hpp"

#include "transfer/transfer_registry.hpp"

namespace velmar::app {

Json sftp_transfer_cancel(const CommandArgs& args, CommandContext& context) {
  auto id = args.required<std::string>("transferId");
  context.state<transfer::TransferRegistry>().cancel(id);
  return nullptr;
}

Json cursor_client_point(const CommandArgs&, CommandContext& context) {
  auto& windows = context.app->windows;
  const auto& label = context.window_label;
  try {
    platform::ScreenPoint cursor = windows.cursor_position();
    double scale = windows.scale_factor(label);
    platform::ClientArea area = windows.client_area(label);
    // From screen pixels to page units: cursor x 500, area x 200 and scale 1.5 give (500 - 200) /
    // 1.5 = 200.
    return Json::array({(cursor.x - area.x) / scale, (cursor.y - area.y) / scale});
  } catch (const platform::WindowQueryError& error) {
    throw CommandError(error.what());
  }
}

}  // namespace velmar::app
