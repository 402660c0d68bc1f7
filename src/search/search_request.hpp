#pragma once
// What a search start checks before anything runs, its ids, and the server
// command line of an SSH search.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::search {

// The server keeps at most this many output lines; a search ends "cap" past 999 hits.
inline constexpr std::uint64_t kSearchCap = 1000;

// Throws CommandError: "Chemin de recherche invalide." for a root that is not
// absolute or has a "." or ".." component (every hit under "." would fail the
// path test of the hits), "Chemin de recherche invalide (caractère de
// contrôle)." for one holding U+0000..U+001F or U+007F..U+009F.
void check_search_root(std::string_view root);
// Throws CommandError "Motif vide.".
void check_search_pattern(std::string_view pattern);

// "search-{n}", n from 1 in each run of the process.
std::string next_search_id();

// "ftp://…" or "ftps://…", byte for byte.
bool is_ftp_connection_id(std::string_view connection_id);

// Not empty, begins with "/", no NUL, no component exactly "." or "..".
bool is_clean_absolute_path(std::string_view path);

// The whole line sent to the server. It begins with a probe for its tools:
// the status the server reports is the last command's of the pipeline
// (head's), so a missing grep or find would otherwise pass as an empty success.
std::string build_search_command(std::string_view pattern, std::string_view root, bool content, bool case_sensitive);

}  // namespace velmar::search
