#pragma once
// Path tests and names shared by the transfers.
#include "runtime/os_error.hpp"
#include "text/paths.hpp"

#include <string>
#include <string_view>

namespace velmar::transfer {

inline constexpr std::string_view kPartialSuffix = ".velmarpart";

std::string partial_path_for(std::string_view target);

// Refuses a local path with a ".." component: "Chemin refusé (composant « .. ») : {}".
// A NUL byte, which the system calls would cut the path at, is refused too.
void check_transfer_local_path(const std::string& path);

// A path on a server for the server-to-server copy: non-empty, absolute, no
// ".." component; otherwise "Chemin refusé : {}".
void check_bridge_path(const std::string& path);

using runtime::os_error_text;
using text::has_parent_component;

}  // namespace velmar::transfer
