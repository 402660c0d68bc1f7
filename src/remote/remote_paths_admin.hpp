#pragma once
// Path rules of the commands that change the server's tree through its shell
// or move entries into the trash, checked before any network work.
#include "text/paths.hpp"

#include <string>
#include <string_view>

namespace velmar::remote::admin {

// The rule of the copy and the permission change, which let the root through.
using text::is_absolute_without_parent;

// The same, and not the root. A path made only of empty and "." parts ("//",
// "/./") names the root too and is refused: the trash and sudo must never act on it.
bool is_guarded_path(std::string_view path);

// The path without the slashes that end it ("/" stays "/"). A trailing slash makes the shell's tools resolve a
// final symbolic link: `rm -rf -- link/` empties the folder the link points to.
std::string without_trailing_slashes(std::string_view path);

// Three or four characters, each one of the digits 0 to 7.
bool is_octal_mode(std::string_view mode);

// N under the folder F: "/" + N when F is "/", otherwise F + "/" + N; nothing normalised.
std::string join_remote(std::string_view folder, std::string_view name);

}  // namespace velmar::remote::admin
