#include "git/git_log.hpp"

#include "git/git_output.hpp"
#include "git/git_text.hpp"
#include "text/unicode_space.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace velmar::git {
namespace {

// git reads --skip as a signed int: a larger value would wrap and skip nothing. No history is that long, so the
// largest int already gives the empty page.
constexpr std::uint32_t kGitSkipMax = 2'147'483'647;

}  // namespace

std::string log_body(std::string_view root, std::uint32_t skip) {
  return fmt::format(
      "{}g log -n {} --skip={} --format='%H%x1f%h%x1f%s%x1f%an%x1f%ct%x1f%D' HEAD 2>/dev/null; echo '{}'; "
      "g rev-list -n 500 '@{{upstream}}..HEAD' 2>/dev/null || {{ [ -n \"$(g remote)\" ] && g rev-list -n 500 HEAD "
      "--not --remotes 2>/dev/null; }}",
      enter_folder(root), kLogPage + 1, std::min<std::uint32_t>(skip, kGitSkipMax), kGitSeparator);
}

Json parse_log(std::string_view output, bool cut) {
  std::size_t split = output.find(kGitSeparator);
  std::string_view commits_text = output.substr(0, split);
  std::string_view local_text =
      split == std::string_view::npos ? std::string_view() : output.substr(split + kGitSeparator.size());
  // A cut list of local hashes may end in a hash cut short: it matches nothing, so only the lines matter.
  std::unordered_set<std::string_view> local;
  for (std::string_view line : text_lines(local_text, cut)) {
    for (std::string_view word : text::unicode_words(line)) local.insert(word);
  }
  Json commits = Json::array();
  bool more = false;
  for (std::string_view line : text_lines(commits_text, cut && split == std::string_view::npos)) {
    auto pieces = split_fields(line, '\x1f');
    if (pieces.size() != 6) continue;
    if (commits.size() == kLogPage) {
      more = true;
      break;
    }
    Json commit = Json::object();
    commit["hash"] = std::string(pieces[0]);
    commit["short"] = std::string(pieces[1]);
    commit["subject"] = std::string(pieces[2]);
    commit["author"] = std::string(pieces[3]);
    commit["date"] = read_i64(pieces[4]).value_or(0);
    commit["refs"] = std::string(text::trim_unicode_space(pieces[5]));
    commit["local"] = local.contains(pieces[0]);
    commits.push_back(std::move(commit));
  }
  Json page = Json::object();
  page["commits"] = std::move(commits);
  page["more"] = more;
  return page;
}

}  // namespace velmar::git
