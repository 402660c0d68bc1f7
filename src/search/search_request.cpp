/*
 * Validates a search's root and pattern, hands out search ids and builds the shell line that runs
 * the search on the server. The root check and the path test applied to hits share one component
 * splitter, so both refuse "." and ".." in the same way. The command builder checks neither root
 * nor pattern itself; the two checks have to run before it.
 */
#include "search/search_request.hpp"

#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"

#include <fmt/format.h>

#include <atomic>

namespace velmar::search {

namespace {

constexpr std::string_view kPrunedFolders[] = {".git", "node_modules", "vendor", ".svn"};

// Splits at "/" and calls `each` with every component, the last one included.
template <class Each>
bool every_component(std::string_view path, Each each) {
  // "/a/b" yields "", "a" and "b": the empty part before the leading slash is passed on too, as is
  // one between doubled slashes.
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!each(part)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (byte == 0xc2 && i + 1 < text.size()) {
      // The lead byte alone is not enough: C2 85 (U+0085) is refused, while C2 A0 (U+00A0) passes.
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

std::atomic<std::uint64_t> search_counter{1};

}  // namespace

void check_search_root(std::string_view root) {
  bool clean = !root.empty() && root.front() == '/' &&
               every_component(root, [](std::string_view part) { return part != ".." && part != "."; });
  // Tested before control characters, so a root with both faults gets this message.
  if (!clean) throw CommandError("Chemin de recherche invalide.");
  if (has_control_character(root)) throw CommandError("Chemin de recherche invalide (caractère de contrôle).");
}

void check_search_pattern(std::string_view pattern) {
  if (pattern.empty()) throw CommandError("Motif vide.");
}

// The atomic increment keeps ids distinct even when searches start on several threads.
std::string next_search_id() { return fmt::format("search-{}", search_counter.fetch_add(1)); }

bool is_ftp_connection_id(std::string_view connection_id) {
  return connection_id.starts_with("ftp://") || connection_id.starts_with("ftps://");
}

bool is_clean_absolute_path(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
  return every_component(path, [](std::string_view part) { return part != "." && part != ".."; });
}

std::string build_search_command(std::string_view pattern, std::string_view root, bool content, bool case_sensitive) {
  const std::string_view flag = case_sensitive ? "" : "i";
  const std::string quoted_pattern = ssh::single_quoted(pattern);
  const std::string quoted_root = ssh::single_quoted(root);
  std::string folders;
  // The same names become --exclude-dir options for grep, or -name tests joined by -o for find.
  for (std::string_view name : kPrunedFolders) {
    if (!folders.empty()) folders += content ? " " : " -o ";
    folders += content ? "--exclude-dir=" : "-name ";
    folders += ssh::single_quoted(name);
  }
  // 127 is the shell's own status for a missing command.
  const std::string_view tools = content ? "nice grep head" : "nice find grep head";
  std::string probe;
  std::size_t start = 0;
  while (start < tools.size()) {
    std::size_t space = tools.find(' ', start);
    if (space == std::string_view::npos) space = tools.size();
    if (!probe.empty()) probe += " && ";
    probe += fmt::format("command -v {} >/dev/null 2>&1", tools.substr(start, space - start));
    start = space + 1;
  }
  // && and || have equal precedence in the shell and group from the left, so the first missing
  // tool leads to exit 127 and the search never starts.
  probe += " || exit 127; ";
  if (content) {
    // The -- keeps a pattern that begins with "-" from being read as an option.
    return probe + fmt::format("nice grep -rInE{} {} -- {} {} 2>/dev/null | head -n {}", flag, folders,
                               quoted_pattern, quoted_root, kSearchCap);
  }
  // A pruned folder is neither entered nor printed. grep then matches against the whole printed
  // path, not just the last name.
  return probe + fmt::format("nice find {} \\( {} \\) -prune -o -print 2>/dev/null | grep -E{} -- {} | head -n {}",
                             quoted_root, folders, flag, quoted_pattern, kSearchCap);
}

}  // namespace velmar::search
