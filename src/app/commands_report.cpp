// Bindings of the problem reports and the updater's log.
#include "app/command_table.hpp"
#include "config/build_settings.hpp"
#include "platform/folders.hpp"
#include "platform/os_label.hpp"
#include "report/report_send.hpp"
#include "report/update_log.hpp"
#include "runtime/blocking_job.hpp"
#include "text/text_codec.hpp"

namespace velmar::app {

namespace {

const CommandEntry kCommands[] = {
    {"report_send", nullptr,
     [](CommandArgs a, CommandContext c) -> asio::awaitable<Json> {
       auto report = a.required<report::Report>("report");
       const auto& built = config::build_settings();
       report::ReportSettings settings{.endpoint = built.report_endpoint, .key = built.report_key};
       auto sending = [settings, report = std::move(report)] {
         return report::send_report(settings, report, platform::os_version_label());
       };
       auto sent = co_await runtime::run_blocking(c.app->runtime.blocking_pool(), std::move(sending));
       if (sent) throw CommandError(*sent);
       co_return nullptr;
     }},
    // The mail fallback's recipient, a build setting like the endpoint; empty when the build names none.
    {"report_support_address",
     [](const CommandArgs&, CommandContext&) -> Json { return config::build_settings().support_address; }},
    {"update_log",
     [](const CommandArgs& a, CommandContext&) -> Json {
       auto message = a.required<std::string>("message");
       report::update_log(report::update_log_path(platform::log_dir()), message);
       return nullptr;
     }},
    {"update_log_path",
     [](const CommandArgs&, CommandContext&) -> Json {
       return text::to_utf8_lossy(report::update_log_path(platform::log_dir()).string());
     }},
};

}  // namespace

std::span<const CommandEntry> report_command_entries() { return kCommands; }

}  // namespace velmar::app
