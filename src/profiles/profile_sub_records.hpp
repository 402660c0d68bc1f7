#pragma once
// The small records a profile carries for the interface: favourite folders,
// script colours and script variables. The back end keeps them intact and
// gives them no meaning.
#include <optional>
#include <string>
#include <vector>

namespace velmar::profiles {

struct Favorite {
  std::string path;
  std::string label;
  std::optional<std::string> icon;
  bool operator==(const Favorite&) const = default;
};

struct ScriptColor {
  std::string folder;
  std::string tone;
  bool operator==(const ScriptColor&) const = default;
};

struct ScriptVar {
  std::string name;
  std::string value;
  bool operator==(const ScriptVar&) const = default;
};

struct ScriptEnv {
  std::string path;
  std::vector<ScriptVar> vars;
  bool operator==(const ScriptEnv&) const = default;
};

}  // namespace velmar::profiles
