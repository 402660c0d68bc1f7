#include "runtime/os_error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace velmar::runtime {

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r: returns the message, which may or may not live in buffer.
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  return os_error_text(message, error_number);
}

std::string os_error_text(std::string_view message, int error_number) {
  return fmt::format("{} (os error {})", message, error_number);
}

}  // namespace velmar::runtime
