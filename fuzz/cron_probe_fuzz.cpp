// The cron probe's output as any server (or its login files) may print it: the reading never
// fails, always gives the six members in order with their types, and a login PATH holds a "/".
#include "shell/cron_probe.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view output(reinterpret_cast<const char*>(data), size);
  velmar::Json environment = velmar::shell::parse_cron_probe(output);
  const char* const members[] = {"hasCommand", "daemon", "loginPath", "hasFlock", "clock", "tzOffsetMinutes"};
  if (environment.size() != 6) std::abort();
  std::size_t at = 0;
  for (auto it = environment.begin(); it != environment.end(); ++it, ++at) {
    if (it.key() != members[at]) std::abort();
  }
  if (!environment["hasCommand"].is_boolean() || !environment["hasFlock"].is_boolean()) std::abort();
  if (!environment["daemon"].is_boolean() && !environment["daemon"].is_null()) std::abort();
  const auto& path = environment["loginPath"];
  if (!path.is_null() && (!path.is_string() || path.get<std::string>().find('/') == std::string::npos)) std::abort();
  const auto& offset = environment["tzOffsetMinutes"];
  if (!offset.is_null() && (!offset.is_number_integer() || std::abs(offset.get<std::int64_t>()) > 99 * 60 + 99)) {
    std::abort();
  }
  if (!environment["clock"].is_null() && !environment["clock"].is_number_integer()) std::abort();
  return 0;
}
