// Bindings of the problem reports, the updater's log and the about tab's link.
#include "app/command_table.hpp"
#include "config/build_settings.hpp"
#include "platform/folders.hpp"
#include "platform/https_client.hpp"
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
    // The author's page, a build setting too; empty when the build names none or not an https address, so the
    // about tab never shows a link that goes nowhere.
    {"about_author_url",
     [](const CommandArgs&, CommandContext&) -> Json {
       const auto& url = config::build_settings().author_url;
       return platform::is_https_url(url) ? url : std::string();
     }},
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
