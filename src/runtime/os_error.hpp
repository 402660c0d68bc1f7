#pragma once
// The one wording of an operating-system error in the texts the page shows:
// "No such file or directory (os error 2)".
#include <string>
#include <string_view>

namespace velmar::runtime {

std::string os_error_text(int error_number);
// For a message that comes from elsewhere (an Asio error code).
std::string os_error_text(std::string_view message, int error_number);

}  // namespace velmar::runtime
