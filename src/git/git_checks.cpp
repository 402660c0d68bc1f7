/*
 * Refuses unsuitable paths and branch names before they reach a shell script, and splits failed
 * output into the lines worth showing. quote_path_list checks and quotes in one step; the other
 * checks leave quoting to their callers.
 */
#include "git/git_checks.hpp"

#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"
#include "text/unicode_space.hpp"

namespace velmar::git {
namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// A name inside the work tree may hold any character but NUL: git lists such names and the quoting carries them
// whole. The folder a script enters keeps the stricter rule.
bool path_acceptable(std::string_view path, bool absolute) {
  // The leading slash must agree with the kind of path asked for, so a relative path cannot name a
  // place from the file system's root.
  if (path.empty() || path.starts_with('/') != absolute) return false;
  for (std::size_t at = 0; at < path.size();) {
    auto [c, length] = text::decode_at(path, at);
    if (absolute ? is_control(c) : c == 0) return false;
    at += length;
  }
  // Compares whole components between slashes: "a/../b" and "src/.." are refused, while "a..b"
  // passes.
  for (std::size_t start = 0;;) {
    std::size_t end = path.find('/', start);
    if (path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

void check_absolute_path(std::string_view path) {
  if (!path_acceptable(path, true)) throw CommandError("Chemin invalide.");
}

void check_relative_path(std::string_view path) {
  if (!path_acceptable(path, false)) throw CommandError("Chemin invalide.");
}

void check_branch_name(std::string_view name) {
  // A leading '-' would read as an option even inside quotes, and ".." is git's range notation.
  bool bad = name.empty() || name.starts_with('-') || name.find("..") != std::string_view::npos;
  for (std::size_t at = 0; !bad && at < name.size();) {
    auto [c, length] = text::decode_at(name, at);
    bad = is_control(c) || text::is_unicode_space(c);
    at += length;
  }
  if (bad) throw CommandError("Nom de branche invalide.");
}

std::string quote_path_list(const std::vector<std::string>& paths) {
  // An empty list must not pass: "reset -q --" without paths would unstage everything instead of
  // nothing.
  if (paths.empty() || paths.size() > kGitPathListMax) throw CommandError("Liste de fichiers invalide.");
  std::string quoted;
  for (const auto& path : paths) {
    // One bad path refuses the whole list, so an action never runs on part of it.
    check_relative_path(path);
    if (!quoted.empty()) quoted += ' ';
    quoted += ssh::single_quoted(path);
  }
  return quoted;
}

// The returned views point into the text given to the constructor, which must outlive them. Text
// after the last newline is still handed out; done_ then makes the following call return nullopt.
std::optional<std::string_view> DetailLines::next() {
  while (!done_) {
    std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(end + 1);
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim_unicode_space_end(line);
    // Indentation is kept in what is returned, so a marker is skipped only when it starts the
    // line.
    if (text::trim_unicode_space(line).empty() || line.starts_with("VELMAR_GIT_")) continue;
    return line;
  }
  return std::nullopt;
}

}  // namespace velmar::git
