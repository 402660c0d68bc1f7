// A 400 answer's body from any bytes: the outcome is always report_invalid, with refused names in byte order, each
// once. The same bytes read as a page's report: a report that reads writes a body that reads back as JSON, starting
// with its type and holding the system's label.
#include "report/report_send.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  auto answer = velmar::report::report_outcome(400, body);
  constexpr std::string_view kInvalid = "VELMAR_ERR:report_invalid";
  if (!answer || !answer->starts_with(kInvalid)) std::abort();
  if (answer->size() > kInvalid.size()) {
    if ((*answer)[kInvalid.size()] != '\x1f') std::abort();
    std::string_view names = std::string_view(*answer).substr(kInvalid.size() + 1);
    std::string previous;
    bool first = true;
    while (true) {
      auto comma = names.find(", ");
      std::string name(names.substr(0, comma));
      if (!first && !(previous < name)) std::abort();
      previous = name;
      first = false;
      if (comma == std::string_view::npos) break;
      names.remove_prefix(comma + 2);
    }
  }

  velmar::Json value = velmar::Json::parse(body, nullptr, false);
  if (value.is_discarded()) return 0;
  try {
    auto report = velmar::read_json<velmar::report::Report>(value);
    velmar::Json written = velmar::Json::parse(velmar::report::report_body(report, "Linux"), nullptr, false);
    if (written.is_discarded() || written.begin().key() != "type" || written["os"] != "Linux") std::abort();
  } catch (const velmar::JsonReadError&) {
  }
  return 0;
}
