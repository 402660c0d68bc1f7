#pragma once
// The command lines these commands run on the server. Every outside text is
// one single-quoted word, after "--" where the tool takes options.
#include <string>
#include <string_view>

namespace velmar::remote::admin {

std::string copy_command(std::string_view from, std::string_view to);
std::string chmod_command(std::string_view path, std::string_view mode, bool recursive);
// du of the trash of `dir`, in kibibytes.
std::string trash_size_command(std::string_view dir);
// The twenty largest entries of `path`, hidden ones included.
std::string disk_usage_command(std::string_view path);
// Five sections separated by lines holding only kStatsSeparator.
std::string system_stats_script();
// A prepared privileged command under sudo, the password read from standard input.
std::string sudo_command_line(std::string_view command);

}  // namespace velmar::remote::admin
