#pragma once
#include <string>

namespace velmar::platform {

// A desktop notification through libnotify; answers the error text or "".
std::string show_notification(const std::string& title, const std::string& body);

}  // namespace velmar::platform
