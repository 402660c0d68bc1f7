#pragma once
#include <string>
#include <string_view>

namespace velmar::platform {

// Whether the page may have the desktop open this URL: http, https and mailto only. A file:, smb: or
// javascript: URL would hand a local or network resource to whatever program the desktop picks.
bool opener_may_open(std::string_view url);

// Hands a URI to the desktop's default handler; answers the error text or "".
std::string open_uri_with_desktop(std::string_view uri);
// Opens a local file for editing, on the main thread: with `app`, that program found on PATH gets the path as
// its one argument (no shell); without, the desktop's default application for the file's type, except that a
// type the desktop could run (a script, an executable, a launcher) opens in the plain-text application instead.
// Answers the error text or "".
std::string open_in_editor(const std::string& path, const std::string& app);
// Opens a local folder with the desktop's default handler: its file manager.
std::string open_folder_with_desktop(const std::string& path);
// Shows a file in the file manager (FileManager1 over D-Bus, else its folder).
std::string reveal_in_file_manager(const std::string& path);

}  // namespace velmar::platform
