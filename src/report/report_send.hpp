#pragma once
// Problem reports: the page's `Report`, the issue body the service receives, and the service's answer turned into
// null or one of the outcome codes ("VELMAR_ERR:report_…").
#include "platform/https_client.hpp"
#include "runtime/json_read.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velmar::report {

struct Report {
  std::string kind;
  std::string title;
  std::string description;
  std::optional<std::string> details;
  std::optional<std::string> zone;
  std::optional<std::string> version;
  std::optional<std::string> os;  // replaced by the system's own label
  Json context;                   // null: absent
  std::optional<std::string> email;
};

// Compact JSON, members in the service's order; blank optional texts are left out whole.
std::string report_body(const Report& report, std::string_view os_label);

struct ReportSettings {
  std::string endpoint;  // https, path /v1/issues
  std::string key;       // sent as X-Project-Key
  // Connect 15 s, the whole exchange 60 s; a refusal's body is read up to 64 KiB.
  platform::HttpsLimits limits{.connect = std::chrono::milliseconds(15'000),
                               .stall = std::chrono::seconds(60),
                               .total = std::chrono::milliseconds(60'000),
                               .max_body = 64u << 10};
};

// The answer for a status and, for 400, its body (nothing when it could not be read).
std::optional<std::string> report_outcome(long status, const std::optional<std::string>& refusal_body);

// Posts the report; blocking. Null on success (201), else the outcome text. Without a key or an https endpoint
// nothing is sent.
std::optional<std::string> send_report(const ReportSettings& settings, const Report& report,
                                       std::string_view os_label);

}  // namespace velmar::report

namespace velmar {
template <>
struct JsonReader<report::Report> {
  static report::Report read(const Json& value);
};
}  // namespace velmar
