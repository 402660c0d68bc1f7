#pragma once
// Path tests and names shared by the transfers.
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

// True when a piece between "/" is exactly "..".
bool has_parent_component(std::string_view path);

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace velmar::transfer
