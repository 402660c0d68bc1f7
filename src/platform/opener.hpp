#pragma once
#include <string>
#include <string_view>

namespace velmar::platform {

// Hands a URI to the desktop's default handler; answers the error text or "".
std::string open_uri_with_desktop(std::string_view uri);
// Shows a file in the file manager (FileManager1 over D-Bus, else its folder).
std::string reveal_in_file_manager(const std::string& path);

}  // namespace velmar::platform
