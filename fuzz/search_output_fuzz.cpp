// Server output cut into messages at fuzzed places: no line passes the bound, every hit has a clean absolute
// path, a text of at most 400 scalars, and goes into JSON (valid UTF-8 throughout).
#include "search/search_lines.hpp"
#include "search/search_request.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::size_t step = 1 + data[0] % 64;
  std::string_view output(reinterpret_cast<const char*>(data) + 1, size - 1);
  velmar::search::LineSplitter splitter;
  auto check = [](std::string_view line) {
    if (line.empty() || line.size() > velmar::search::kLineByteLimit) std::abort();
    for (auto hit : {velmar::search::parse_content_line(line), velmar::search::parse_name_line(line)}) {
      if (!hit) continue;
      if (!velmar::search::is_clean_absolute_path(hit->path)) std::abort();
      if (hit->text) {
        std::size_t scalars = 0;
        for (char c : *hit->text) scalars += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        if (scalars > velmar::search::kHitTextLimit) std::abort();
      }
      (void)velmar::Json(*hit).dump();
    }
  };
  while (!output.empty()) {
    splitter.feed(output.substr(0, step), check);
    output.remove_prefix(std::min(step, output.size()));
  }
  return 0;
}
