#pragma once
// The modules folder, the slug rule, the enabled map in "modules.json" and
// the module commands. A module is named by its folder's name (its slug),
// never by the id in its manifest.
#include "runtime/json_read.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::modules {

using EnabledMap = std::unordered_map<std::string, bool>;

// The data folder's "modules", created with its parents when missing. Throws CommandError.
std::filesystem::path modules_dir();

// Throws CommandError "Identifiant de module invalide : {}" for an empty slug, one holding a separator or
// NUL (C calls would cut the name there), "." or "..".
void validate_slug(std::string_view slug);

// Never fails: a store that does not open, a missing key, or one member that is not a boolean gives an empty map.
EnabledMap read_enabled_modules();
// Replaces "enabled" whole (members in byte order of slug) and saves at once. Throws CommandError.
void write_enabled_modules(const EnabledMap& map);

Json module_set_enabled(const std::string& slug, bool enabled);
// `open_folder` shows a folder in the file manager and answers the error text or "".
Json modules_open_folder(const std::function<std::string(const std::string&)>& open_folder);
Json module_delete(const std::string& slug);
// The file's text, ill-formed bytes each replaced by U+FFFD.
Json module_read_file(const std::string& slug, const std::string& file);

}  // namespace velmar::modules
