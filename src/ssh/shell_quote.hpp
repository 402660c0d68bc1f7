#pragma once
// Putting any text into a server command line as one shell word: inside
// single quotes a POSIX shell takes every character literally except the
// single quote itself, which is closed, escaped and reopened.
#include <string>
#include <string_view>

namespace velmar::ssh {

// Each ' becomes '\'' ; the caller adds the surrounding quotes.
std::string escape_for_single_quotes(std::string_view text);

// The text as one single-quoted word: "'" + escaped + "'".
std::string single_quoted(std::string_view text);

}  // namespace velmar::ssh
