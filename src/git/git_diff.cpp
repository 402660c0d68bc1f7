/*
 * Produces a size-limited diff of one file: diff_body picks the git command for the requested side
 * and caps its lines, and parse_diff joins them and reports whether some were left out. Both rely
 * on kDiffLinesMax.
 */
#include "git/git_diff.hpp"

#include "git/git_output.hpp"
#include "git/git_text.hpp"
#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"

#include <fmt/format.h>

namespace velmar::git {

std::string diff_body(std::string_view root, std::string_view path, std::string_view side) {
  std::string quoted = ssh::single_quoted(path);
  std::string command;
  if (side == "index") {
    command = "g diff --cached --no-ext-diff -- " + quoted;
  } else if (side == "work") {
    command = "g diff --no-ext-diff -- " + quoted;
  } else if (side == "untracked") {
    // An untracked file has no index entry to compare with, so it is set against /dev/null and
    // shows as all added.
    command = "g diff --no-index --no-ext-diff -- /dev/null " + quoted;
  } else {
    throw CommandError("Côté de diff inconnu.");
  }
  // Asks for one line more than is shown, 801 in all. If that extra line arrives, parse_diff knows
  // the diff goes on, sets truncated and drops it; exactly 800 lines count as complete.
  return fmt::format("{}{} 2>/dev/null | head -n {}", enter_folder(root), command, kDiffLinesMax + 1);
}

Json parse_diff(std::string_view output, bool cut) {
  auto lines = text_lines(output, cut);
  // A cut output keeps its whole lines; what followed is unknown, so it reads as truncated.
  bool truncated = lines.size() > kDiffLinesMax || (cut && !output.empty());
  if (lines.size() > kDiffLinesMax) lines.resize(kDiffLinesMax);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text.append(lines[i]);
  }
  Json excerpt = Json::object();
  excerpt["text"] = std::move(text);
  excerpt["truncated"] = truncated;
  return excerpt;
}

}  // namespace velmar::git
