#include "runtime/diag.hpp"

#include <cstdio>
#include <string>

namespace velmar::runtime {

void write_diag_line(std::string_view text) {
  std::string line = "[velmar] ";
  line.append(text);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  // One fwrite per line keeps lines from different threads whole.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace velmar::runtime
