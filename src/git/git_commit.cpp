/*
 * Builds the script for one commit's detail and parses what it prints. The output has three
 * sections divided by separator lines: the head fields, the full message and the numstat records,
 * in the order parse_commit_detail reads them. The caller must run check_commit_name first, since
 * the hash enters the script unquoted.
 */
#include "git/git_commit.hpp"

#include "git/git_output.hpp"
#include "git/git_text.hpp"
#include "runtime/command_error.hpp"
#include "text/unicode_space.hpp"

#include <fmt/format.h>

namespace velmar::git {
namespace {

// True for empty text, so both callers also test the length.
bool all_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

Json line_counts_json(const GitLineCounts& counts) {
  Json json = Json::object();
  json["added"] = counts.added;
  json["removed"] = counts.removed;
  json["binary"] = counts.binary;
  return json;
}

// A record such as "3\t1\tsrc/a.c" gives 3 added and 1 removed. Git writes "-" for both counts of
// a binary file, which reads as 0 and 0 with binary set. Pieces without two tabs or without a path
// are skipped, including the empty one after the final NUL.
std::vector<GitFileChange> parse_numstat(std::string_view text, bool cut) {
  std::vector<GitFileChange> changes;
  auto records = split_fields(text, '\0');
  if (cut) records.pop_back();
  for (std::string_view record : records) {
    while (record.starts_with('\n')) record.remove_prefix(1);
    std::size_t first = record.find('\t');
    if (first == std::string_view::npos) continue;
    std::size_t second = record.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view added = record.substr(0, first);
    std::string_view removed = record.substr(first + 1, second - first - 1);
    // Everything after the second tab is the path, so a file name that contains tabs stays whole.
    std::string_view path = record.substr(second + 1);
    if (path.empty()) continue;
    GitFileChange change;
    change.path = std::string(path);
    change.lines.added = read_u32(added).value_or(0);
    change.lines.removed = read_u32(removed).value_or(0);
    change.lines.binary = added == "-" || removed == "-";
    changes.push_back(std::move(change));
  }
  return changes;
}

void check_commit_name(std::string_view hash) {
  if (hash.size() < 4 || hash.size() > 64 || !all_hex(hash)) throw CommandError("Commit invalide.");
}

// A merge is compared with its first parent. A first commit has no "^1", so diff-tree --root lists
// its files as additions. --no-renames matters for the parser: with -z, a rename would spread its
// two paths over separate NUL pieces, and parse_numstat expects one path in each record.
std::string commit_detail_body(std::string_view root, std::string_view hash) {
  return fmt::format(
      "{}h={}; g show -s --format='%H%x1f%an%x1f%ae%x1f%ct' \"$h\" 2>/dev/null; echo '{}'; "
      "g show -s --format=%B \"$h\" 2>/dev/null; echo '{}'; if g rev-parse -q --verify \"$h^1\" >/dev/null 2>&1; "
      "then g diff --numstat -z --no-renames \"$h^1\" \"$h\" 2>/dev/null; else g diff-tree --root --no-commit-id -r "
      "--numstat -z --no-renames \"$h\" 2>/dev/null; fi",
      enter_folder(root), hash, kGitSeparator, kGitSeparator);
}

Json parse_commit_detail(std::string_view output, bool cut) {
  auto sections = split_sections(output, kGitSeparator, 3);
  auto head = split_fields(text::trim_unicode_space(sections[0]), '\x1f');
  // A failed cd prints its complaint where the head belongs: only a real hash names a commit.
  if ((head[0].size() != 40 && head[0].size() != 64) || !all_hex(head[0])) throw CommandError("Commit introuvable.");
  // A head with fewer fields gives empty text instead of reading past the end; a missing date then
  // becomes 0.
  auto piece = [&](std::size_t i) { return i < head.size() ? head[i] : std::string_view(); };
  Json detail = Json::object();
  detail["hash"] = std::string(head[0]);
  detail["author"] = std::string(piece(1));
  detail["email"] = std::string(piece(2));
  detail["date"] = read_i64(piece(3)).value_or(0);
  detail["message"] = std::string(text::trim_unicode_space(sections[1]));
  Json files = Json::array();
  // Only the section the output stopped in can be cut short.
  bool last_cut = cut && sections.size() == 3;
  for (auto& change : parse_numstat(sections[2], last_cut)) {
    // Keeps the first 200 files in git's order.
    if (files.size() == kCommitFilesMax) break;
    Json file = Json::object();
    file["path"] = std::move(change.path);
    file["lines"] = line_counts_json(change.lines);
    files.push_back(std::move(file));
  }
  detail["files"] = std::move(files);
  return detail;
}

}  // namespace velmar::git
