#pragma once
// One page of history: at most 50 commits from HEAD after `skip`, each marked when it is not yet on the remote side.
#include "runtime/json_read.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::git {

inline constexpr std::uint32_t kLogPage = 50;

std::string log_body(std::string_view root, std::uint32_t skip);
Json parse_log(std::string_view output, bool cut);

}  // namespace velmar::git
