#pragma once
// One diagnostic line on stderr, always prefixed "[velmar] ".
#include <fmt/format.h>
#include <string_view>

namespace velmar::runtime {

void write_diag_line(std::string_view text);

template <class... Args>
void diag(fmt::format_string<Args...> format, Args&&... args) {
  write_diag_line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace velmar::runtime
