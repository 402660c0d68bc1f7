#pragma once
// The branch list: local branches first, then remote-tracking ones, newest commit first, at most 300 refs.
#include "runtime/json_read.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace velmar::git {

struct GitBranchInfo {
  std::string name;
  bool remote = false;
  bool current = false;
  std::string upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  bool gone = false;
  std::int64_t date = 0;
};

// Ahead then behind, from git's tracking text ("[ahead 2, behind 1]").
std::pair<std::uint32_t, std::uint32_t> parse_upstream_track(std::string_view track);

std::string branches_body(std::string_view root);
Json parse_branches(std::string_view output, bool cut);

}  // namespace velmar::git
