#pragma once
// The installed modules as the page lists them, read afresh at every call.
#include "runtime/json_read.hpp"

#include <optional>
#include <string>
#include <vector>

namespace velmar::modules {

struct ModuleInfo {
  std::string slug;
  std::string id;
  std::string name;
  std::string version;
  std::string engine;
  std::string main;
  std::optional<std::string> description;
  std::optional<std::string> author;
  std::vector<std::string> permissions;
  bool enabled = false;
  std::string dir;
  std::optional<std::string> error;
};

Json module_info_json(const ModuleInfo& info);

// Every folder (or link to one) of the modules folder but the hidden ones, by name ignoring case. A folder
// whose manifest is missing or invalid is listed with its error and never enabled. Throws CommandError.
std::vector<ModuleInfo> list_modules();
Json modules_list();

}  // namespace velmar::modules
