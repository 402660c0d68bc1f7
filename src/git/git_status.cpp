/*
 * Builds the shell script that describes a work tree and turns its output back into JSON. The two
 * halves are tied by section order: root, last commit, times and branch count, status lines, work
 * tree line counts, index line counts. status_body prints them with kGitSeparator between, and
 * parse_status picks them by index, so a section added or moved in one must follow in the other.
 * Without detail the third section is blank, which keeps the status lines at index 3.
 */
#include "git/git_status.hpp"

#include "git/git_branches.hpp"
#include "git/git_commit.hpp"
#include "git/git_output.hpp"
#include "git/git_text.hpp"
#include "ssh/shell_quote.hpp"
#include "text/text_codec.hpp"
#include "text/unicode_space.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace velmar::git {
namespace {

// One name from the start of `text`; `text` keeps what follows it.
std::optional<std::string> read_name(std::string_view& text) {
  if (!text.starts_with('"')) {
    // git quotes a name holding a space, so an arrow after an unquoted name is the rename's.
    std::size_t end = text.find(" -> ");
    std::string name(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    if (name.empty()) return std::nullopt;
    return name;
  }
  // Quoted form: `"a b" -> c` gives `a b` and leaves ` -> c` in `text`. An escape this switch does
  // not know refuses the whole name rather than guessing at a path.
  std::string name;
  for (std::size_t at = 1; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') {
      text.remove_prefix(at + 1);
      return name;
    }
    if (c != '\\') {
      name += c;
      continue;
    }
    if (++at == text.size()) return std::nullopt;
    char e = text[at];
    switch (e) {
      case 'a': name += '\a'; break;
      case 'b': name += '\b'; break;
      case 't': name += '\t'; break;
      case 'n': name += '\n'; break;
      case 'v': name += '\v'; break;
      case 'f': name += '\f'; break;
      case 'r': name += '\r'; break;
      case '"': name += '"'; break;
      case '\\': name += '\\'; break;
      default: {
        // Three octal digits must follow, and a first digit of at most 3 keeps the value within
        // one byte. For `\033` the loop gives 0, then 3, then 3 * 8 + 3 = 27.
        if (e < '0' || e > '3' || at + 2 >= text.size()) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < 3; ++i) {
          char digit = text[at + i];
          if (digit < '0' || digit > '7') return std::nullopt;
          value = value * 8 + (digit - '0');
        }
        // A byte above ASCII keeps the raw-byte form the rest of the name has.
        std::string byte(1, static_cast<char>(value));
        name += value < 0x80 ? byte : text::decode_text(byte);
        // This moves to the third digit; the loop's own step then passes it.
        at += 2;
      }
    }
  }
  return std::nullopt;  // no closing quote
}

// The two-letter codes of unmerged paths. parse_status must ask this before it looks at the
// columns one by one, or "UU" would be counted as both staged and modified.
bool is_conflict(std::string_view code) {
  for (std::string_view pair : {"DD", "AU", "UD", "UA", "DU", "AA", "UU"}) {
    if (code == pair) return true;
  }
  return false;
}

// One changed file while the sections are being joined. `code` holds the index column, then the
// work tree column. The line counts come later, from the numstat sections, and stay empty for a
// file those do not name.
struct Entry {
  std::string path;
  std::string code;
  std::string kind;
  bool staged = false;
  bool unstaged = false;
  std::optional<GitLineCounts> index_lines;
  std::optional<GitLineCounts> work_lines;
  std::optional<std::string> orig_path;
};

}  // namespace

std::optional<StatusPaths> read_status_paths(std::string_view text) {
  StatusPaths paths;
  auto first = read_name(text);
  if (!first) return std::nullopt;
  if (text.empty()) {
    paths.path = std::move(*first);
    return paths;
  }
  // A quoted name can be followed by anything, so `"a b"x` is refused here.
  if (!text.starts_with(" -> ")) return std::nullopt;
  text.remove_prefix(4);
  auto second = read_name(text);
  // Text left after the second name means a second arrow: `a -> b -> c` reads `a` and `b`, leaves
  // ` -> c`, and is refused.
  if (!second || !text.empty()) return std::nullopt;
  paths.old_path = std::move(*first);
  paths.path = std::move(*second);
  return paths;
}

std::string status_body(std::string_view folder, bool detail) {
  std::string tail;
  if (!detail) {
    tail = fmt::format("echo '{}'; g status --porcelain=v1 -b 2>/dev/null", kGitSeparator);
  } else {
    // The time is the later of FETCH_HEAD's modification time and the upstream's last reflog
    // entry, or "-" when neither is known; stat is tried in its GNU form, then the BSD one. The
    // status is kept in `s` so that its lines can be counted before the diffs run. Above the limit
    // the last separator is not printed either, which parse_status relies on. --no-renames lists a
    // renamed file under its new path, the one its entry holds.
    tail = fmt::format(
        "f=$(g rev-parse --git-path FETCH_HEAD 2>/dev/null); t=$(stat -c %Y \"$f\" 2>/dev/null || stat -f %m \"$f\" "
        "2>/dev/null); u=$(g reflog -n 1 --date=unix --format=%gd '@{{upstream}}' 2>/dev/null | sed -n "
        "'s/.*@{{\\([0-9]*\\)}}.*/\\1/p'); [ -n \"$u\" ] && {{ [ -z \"$t\" ] || [ \"$u\" -gt \"$t\" ]; }} && t=$u; "
        "printf '%s %s %s\\n' \"${{t:--}}\" \"$(date +%s)\" \"$(g for-each-ref --format=x refs/heads | wc -l)\"; "
        "echo '{}'; s=$(g status --porcelain=v1 -b 2>/dev/null); printf '%s\\n' \"$s\"; echo '{}'; n=$(printf "
        "'%s\\n' \"$s\" | wc -l); if [ \"$n\" -le {} ]; then g diff --numstat -z --no-renames 2>/dev/null; echo "
        "'{}'; g diff --cached --numstat -z --no-renames 2>/dev/null; fi",
        kGitSeparator, kGitSeparator, kStatusNumstatMaxLines, kGitSeparator);
  }
  // Outside a work tree the script ends with status 0 and prints nothing, which parse_status
  // answers with null.
  return fmt::format(
      "cd {} 2>/dev/null || exit 0; r=$(g rev-parse --show-toplevel 2>/dev/null) || exit 0; cd \"$r\" || exit 0; "
      "printf '%s\\n' \"$r\"; echo '{}'; g log -1 --format='%h %s' 2>/dev/null; echo '{}'; {}",
      ssh::single_quoted(folder), kGitSeparator, kGitSeparator, tail);
}

Json parse_status(std::string_view output, bool detail, bool cut) {
  auto sections = split_sections(output, kGitSeparator, 0);
  // Taken before the padding below, since afterwards the size no longer tells which sections were
  // printed. A section followed by a separator is whole, so a cut can only touch the last one and
  // those after it: with four present, cut_at(2) is false and cut_at(3) is true.
  std::size_t present = sections.size();
  std::size_t last = present - 1;  // the section the output stopped in
  sections.resize(std::max<std::size_t>(present, 6));
  auto cut_at = [&](std::size_t i) { return cut && i >= last; };
  std::string_view root = text::trim_unicode_space(sections[0]);
  // A root cut short would name another folder.
  if (root.empty() || (cut_at(0) && !sections[0].ends_with('\n'))) return nullptr;

  std::string branch;
  std::string upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  bool unborn = false;
  std::vector<Entry> entries;
  std::uint32_t staged = 0;
  std::uint32_t modified = 0;
  std::uint32_t untracked = 0;
  std::uint32_t conflicted = 0;

  for (std::string_view line : text_lines(sections[3], cut_at(3))) {
    if (line.size() < 3) continue;
    if (line.starts_with("## ")) {
      std::string_view header = line;
      while (header.starts_with("## ")) header.remove_prefix(3);
      header = text::trim_unicode_space(header);
      if (header.starts_with("No commits yet on ")) {
        branch = std::string(text::trim_unicode_space(header.substr(18)));
        unborn = true;
      } else if (header.starts_with("HEAD (no branch)")) {
        // git allows no ".." inside a branch name, so the first "..." ends the local one. From
        // `main...origin/main [ahead 2]` the branch is `main` and the upstream is `origin/main`,
        // the first word of the rest.
        branch = std::string(kDetachedHead);
      } else if (std::size_t dots = header.find("..."); dots != std::string_view::npos) {
        branch = std::string(text::trim_unicode_space(header.substr(0, dots)));
        std::string_view rest = header.substr(dots + 3);
        if (!rest.empty()) {
          upstream = std::string(text::first_word(rest));
          std::tie(ahead, behind) = parse_upstream_track(rest);
        }
      } else {
        branch = std::string(header);
      }
      continue;
    }
    if (line.size() == 3) continue;
    // Two code columns and a space come before the name. A line whose name cannot be read is left
    // out of the counts as well as the list.
    auto paths = read_status_paths(line.substr(3));
    if (!paths || paths->path.empty()) continue;
    Entry entry;
    entry.code = std::string(line.substr(0, 2));
    char x = line[0];
    char y = line[1];
    if (entry.code == "??") {
      entry.kind = "untracked";
      ++untracked;
    } else if (is_conflict(entry.code)) {
      entry.kind = "conflicted";
      ++conflicted;
    } else if (x == ' ' && y == ' ') {
      continue;
    } else if (x == ' ') {
      entry.kind = "modified";
      entry.unstaged = true;
      ++modified;
    } else {
      // A file changed in both columns, such as "MM", counts once as staged and once as modified,
      // so the counts may add up to more than the number of files. Its kind stays "staged".
      entry.kind = "staged";
      entry.staged = true;
      ++staged;
      if (y != ' ') {
        entry.unstaged = true;
        ++modified;
      }
    }
    if (x == 'R' && paths->old_path) entry.orig_path = std::move(paths->old_path);
    entry.path = std::move(paths->path);
    entries.push_back(std::move(entry));
  }

  std::optional<std::uint64_t> fetched_ago;
  std::uint32_t branch_count = 0;
  if (detail) {
    // A detail line the output stopped in may be cut short.
    std::string_view line = sections[2];
    if (!cut_at(2)) {
      auto words = text::unicode_words(line);
      // The line `1000 1090 3` gives 90 seconds and 3 branches. A "-" for the time does not parse
      // and leaves the age empty; a time later than now gives 0 instead of wrapping around.
      if (words.size() >= 2) {
        auto fetched = read_u64(words[0]);
        auto now = read_u64(words[1]);
        if (fetched && now) fetched_ago = *now > *fetched ? *now - *fetched : 0;
      }
      if (words.size() >= 3) branch_count = read_u32(words[2]).value_or(0);
    }
    // Joins counts to entries by exact path, which works because read_name has already undone
    // git's quoting. The search is linear, but the script skips the diffs for a status longer than
    // kStatusNumstatMaxLines.
    auto attach = [&](std::size_t section, auto member) {
      for (auto& change : parse_numstat(sections[section], cut_at(section))) {
        for (auto& entry : entries) {
          if (entry.path == change.path) {
            entry.*member = change.lines;
            break;
          }
        }
      }
    };
    // Five sections mean that the status was too long for the diffs, or that the output stopped
    // early; the counts then stay null.
    if (present >= 6) {
      attach(4, &Entry::work_lines);
      attach(5, &Entry::index_lines);
    }
  }

  Json files = Json::array();
  for (auto& entry : entries) {
    Json file = Json::object();
    // The path is moved out here, so the line counts must be attached before this loop.
    file["path"] = std::move(entry.path);
    file["code"] = std::move(entry.code);
    file["kind"] = std::move(entry.kind);
    file["staged"] = entry.staged;
    file["unstaged"] = entry.unstaged;
    file["indexLines"] = entry.index_lines ? line_counts_json(*entry.index_lines) : Json();
    file["workLines"] = entry.work_lines ? line_counts_json(*entry.work_lines) : Json();
    file["origPath"] = entry.orig_path ? Json(*entry.orig_path) : Json();
    files.push_back(std::move(file));
  }
  Json status = Json::object();
  status["root"] = std::string(root);
  status["branch"] = std::move(branch);
  status["upstream"] = std::move(upstream);
  status["ahead"] = ahead;
  status["behind"] = behind;
  status["staged"] = staged;
  status["modified"] = modified;
  status["untracked"] = untracked;
  status["conflicted"] = conflicted;
  status["lastCommit"] = std::string(text::trim_unicode_space(sections[1]));
  status["unborn"] = unborn;
  status["files"] = std::move(files);
  status["detail"] = detail;
  // Null stands both for a run without detail and for a time that could not be read; `detail`
  // tells them apart.
  status["fetchedAgo"] = fetched_ago ? Json(*fetched_ago) : Json();
  status["branchCount"] = detail ? branch_count : 0;
  return status;
}

}  // namespace velmar::git
