/*
 * Lists branches in two steps: branches_body writes the script that prints one ref per line, and
 * parse_branches turns those lines into sorted JSON. The two share a layout of six fields split by
 * the 0x1f byte, so a change to the format string must be matched in the field indexes.
 */
#include "git/git_branches.hpp"

#include "git/git_output.hpp"
#include "git/git_text.hpp"
#include "text/listing_order.hpp"
#include "text/unicode_space.hpp"

#include <vector>

namespace velmar::git {

// For "[ahead 2, behind 1]" the inside splits at the comma into "ahead 2" and " behind 1",
// trimming removes the space, and the result is {2, 1}. Text without brackets, "[gone]" or an
// unreadable number gives zero.
std::pair<std::uint32_t, std::uint32_t> parse_upstream_track(std::string_view track) {
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::size_t open = track.find('[');
  if (open == std::string_view::npos) return {0, 0};
  std::size_t close = track.find(']', open + 1);
  if (close == std::string_view::npos) return {0, 0};
  for (std::string_view piece : split_fields(track.substr(open + 1, close - open - 1), ',')) {
    piece = text::trim_unicode_space(piece);
    if (piece.starts_with("ahead ")) {
      ahead = read_u32(text::trim_unicode_space(piece.substr(6))).value_or(0);
    } else if (piece.starts_with("behind ")) {
      behind = read_u32(text::trim_unicode_space(piece.substr(7))).value_or(0);
    }
  }
  return {ahead, behind};
}

std::string branches_body(std::string_view root) {
  // The limit of 300 applies after git's date sort, so the oldest refs fall off, and before
  // parse_branches drops the remote HEAD entries.
  return enter_folder(root) +
         "g for-each-ref --sort=-committerdate --count=300 --format='%(HEAD)%1f%(refname)%1f%(refname:short)%1f"
         "%(upstream:short)%1f%(upstream:track)%1f%(committerdate:unix)' refs/heads refs/remotes 2>/dev/null";
}

Json parse_branches(std::string_view output, bool cut) {
  std::vector<GitBranchInfo> branches;
  for (std::string_view line : text_lines(output, cut)) {
    auto pieces = split_fields(line, '\x1f');
    if (pieces.size() != 6) continue;
    // Decided on the full ref name, because a local branch may itself be called "origin/x".
    bool remote = pieces[1].starts_with("refs/remotes/");
    // A remote's HEAD is a pointer to one of its branches, not a branch of its own.
    if (remote && pieces[1].ends_with("/HEAD")) continue;
    GitBranchInfo branch;
    branch.name = std::string(pieces[2]);
    branch.remote = remote;
    branch.current = pieces[0] == "*";
    branch.upstream = std::string(pieces[3]);
    std::tie(branch.ahead, branch.behind) = parse_upstream_track(pieces[4]);
    // Git prints "[gone]" when the configured upstream no longer exists; both counts are then 0.
    branch.gone = pieces[4].find("gone") != std::string_view::npos;
    branch.date = read_i64(text::trim_unicode_space(pieces[5])).value_or(0);
    branches.push_back(std::move(branch));
  }
  text::sort_git_branches(branches);
  Json list = Json::array();
  for (const auto& branch : branches) {
    Json json = Json::object();
    json["name"] = branch.name;
    json["remote"] = branch.remote;
    json["current"] = branch.current;
    json["upstream"] = branch.upstream;
    json["ahead"] = branch.ahead;
    json["behind"] = branch.behind;
    json["gone"] = branch.gone;
    json["date"] = branch.date;
    list.push_back(std::move(json));
  }
  return list;
}

}  // namespace velmar::git
