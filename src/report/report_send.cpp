/*
 * Turns a problem report into a JSON POST and the service's reply into null or a coded text.
 * send_report checks the settings, has report_body build the request, and lets the stream
 * callbacks record the status and collect a refusal's body. report_outcome then maps both to a
 * code, with refused_members supplying the detail for a 400. The status stays 0 until an answer
 * starts, which tells an unreachable service from a refusal. The JsonReader at the end builds the
 * Report from an object or a positional array.
 */
#include "report/report_send.hpp"

#include "text/unicode_space.hpp"

#include <fmt/format.h>

#include <set>

namespace velmar::report {
namespace {

constexpr std::string_view kMarker = "VELMAR_ERR:";
constexpr char kDetailSeparator = '\x1f';

// Without a detail the separator is left out too, so a 400 whose body names no member gives just
// VELMAR_ERR:report_invalid.
std::string outcome(std::string_view code, std::string_view detail = {}) {
  if (detail.empty()) return fmt::format("{}{}", kMarker, code);
  return fmt::format("{}{}{}{}", kMarker, code, kDetailSeparator, detail);
}

// True for a missing text as well as for one that trimming leaves empty. report_body only tests
// with it: a text that passes is sent untrimmed.
bool blank(const std::optional<std::string>& text) {
  return !text || text::trim_unicode_space(*text).empty();
}

// The refused members' names in byte order, joined; empty when the body does not read as {issues: {...}}.
std::string refused_members(std::string_view body) {
  // With exceptions turned off, broken JSON comes back as a discarded value instead of throwing.
  Json answer = Json::parse(body, nullptr, false);
  if (answer.is_discarded()) return {};
  const Json* issues = nullptr;
  if (answer.is_object()) {
    auto found = answer.find("issues");
    if (found == answer.end()) return {};
    issues = &*found;
  } else if (answer.is_array()) {
    // An array of one element is taken as the positional form of the same record, that element
    // being the issues; any other length gives no names.
    if (answer.size() > 1) return {};
    if (answer.empty()) return {};
    issues = &answer[0];
  } else {
    return {};
  }
  if (!issues->is_object()) return {};
  std::set<std::string> names;
  for (const auto& [name, ignored] : issues->items()) names.insert(name);
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

}  // namespace

std::string report_body(const Report& report, std::string_view os_label) {
  Json body = Json::object();
  body["type"] = report.kind;
  body["title"] = report.title;
  body["description"] = report.description;
  if (!blank(report.details)) body["details"] = *report.details;
  if (!blank(report.zone)) body["zone"] = *report.zone;
  if (!blank(report.version)) body["version"] = *report.version;
  body["os"] = std::string(os_label);
  if (!report.context.is_null()) body["context"] = report.context;
  if (!blank(report.email)) body["email"] = *report.email;
  // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw and
  // lose the whole report.
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> report_outcome(long status, const std::optional<std::string>& refusal_body) {
  switch (status) {
    case 201:
      return std::nullopt;
    case 400:
      return outcome("report_invalid", refusal_body ? refused_members(*refusal_body) : std::string());
    case 401:
      return outcome("report_no_key");
    case 429:
      return outcome("report_rate");
    default:
      // The status itself becomes the detail: 503 gives VELMAR_ERR:report_unavailable, the
      // separator, then 503.
      return outcome("report_unavailable", std::to_string(status));
  }
}

std::optional<std::string> send_report(const ReportSettings& settings, const Report& report,
                                       std::string_view os_label) {
  // A build without a key or a safe endpoint cannot report; the page then offers the mail.
  if (settings.key.empty() || settings.endpoint.empty() || !platform::is_https_url(settings.endpoint))
    return outcome("report_no_key");
  platform::HttpsRequest request{.url = settings.endpoint,
                                 .method = "POST",
                                 .headers = {"X-Project-Key: " + settings.key, "Content-Type: application/json"},
                                 .body = report_body(report, os_label)};
  long status = 0;
  std::string body;
  platform::HttpsStream stream;
  // Redirects are never followed (the key would go elsewhere); only a refusal's body is read.
  stream.on_start = [&](long answered, std::optional<std::uint64_t>) -> std::optional<std::string> {
    // Stored before the early stop below, so a 201 or 429 is still known if the stop surfaces as
    // an HttpsError.
    status = answered;
    if (status != 400) return std::string("read no further");
    return std::nullopt;
  };
  stream.on_body = [&](std::string_view bytes) -> std::optional<std::string> {
    body.append(bytes);
    return std::nullopt;
  };
  try {
    platform::https_stream(request, settings.limits, stream);
  } catch (const platform::HttpsError& error) {
    // Still 0 means that no answer ever started. A 400 whose body broke off stays a refusal, but
    // the partial text is dropped and no member is named. Any other status falls through to the
    // mapping below, so a 201 counts as success.
    if (status == 0) return outcome("report_offline");
    if (status == 400) return report_outcome(400, std::nullopt);
  }
  return report_outcome(status, body);
}

}  // namespace velmar::report

namespace velmar {

report::Report JsonReader<report::Report>::read(const Json& value) {
  std::vector<Json> members;
  if (value.is_object()) {
    // This order must match the indexes used below and the list given for the array form. A
    // missing optional member pushes null, so those after it keep their places. The loop is needed
    // because read_record_members refuses an object that lacks any listed field.
    for (std::string_view field :
         {"kind", "title", "description", "details", "zone", "version", "os", "context", "email"}) {
      auto found = value.find(std::string(field));
      bool required = field == "kind" || field == "title" || field == "description";
      if (found == value.end()) {
        if (required) throw_missing_field(field);
        members.emplace_back(nullptr);
      } else {
        members.push_back(*found);
      }
    }
  } else {
    members = read_record_members(value, "Report",
                                  {"kind", "title", "description", "details", "zone", "version", "os", "context",
                                   "email"});
  }
  report::Report report;
  report.kind = read_json<std::string>(members[0]);
  report.title = read_json<std::string>(members[1]);
  report.description = read_json<std::string>(members[2]);
  report.details = read_json<std::optional<std::string>>(members[3]);
  report.zone = read_json<std::optional<std::string>>(members[4]);
  report.version = read_json<std::optional<std::string>>(members[5]);
  report.os = read_json<std::optional<std::string>>(members[6]);
  // Kept as raw JSON of any shape; null means absent, and report_body then leaves it out.
  report.context = members[7];
  report.email = read_json<std::optional<std::string>>(members[8]);
  return report;
}

}  // namespace velmar
