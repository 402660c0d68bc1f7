// A text/uri-list from whatever program dropped it: only absolute local paths come out, none empty, none with a
// NUL, and the drop payload is built from them without a failure.
#include "platform/file_drops.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto paths = velmar::platform::local_paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& path : paths) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) std::abort();
  }
  auto payload = velmar::platform::drop_payload(10, 20, paths);
  if (payload && paths.empty()) std::abort();
  return 0;
}
