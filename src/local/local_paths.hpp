#pragma once
// Path test and error texts shared by the local commands.
#include "runtime/os_error.hpp"

#include <string>
#include <string_view>

namespace velmar::local {

// Refuses a path holding a NUL byte (the system calls would cut it there) or
// a component that is exactly "..". Components are split on "/" only.
void check_local_path(const std::string& path);

// "VELMAR_ERR:" code U+001F "{path} : {io text}".
std::string coded_error_text(std::string_view code, std::string_view path, std::string_view io_text);
[[noreturn]] void throw_coded_error(std::string_view code, std::string_view path, int error_number);

}  // namespace velmar::local
