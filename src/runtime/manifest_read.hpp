#pragma once
// The strict reader of a module's "manifest.json". Unlike a DOM parse, it
// refuses a byte-order mark and a member given twice, and every fault names
// where it was found: "missing field `name` at line 4 column 1".
#include "runtime/json_read.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar {

struct RawManifest {
  std::string id;
  std::string name;
  std::string version;
  std::optional<std::string> description;
  std::optional<std::string> author;
  std::string main;
  std::string engine;
  std::vector<std::string> permissions;
};

// An object, or an array of the members by position (at least id and name).
// `text` must be UTF-8 (checked by the caller, which words that fault itself).
// Throws JsonReadError with the fault and its " at line L column C".
RawManifest read_raw_manifest(std::string_view text);

}  // namespace velmar
