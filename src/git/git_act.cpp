/*
 * Builds the shell text for a git action and turns a failed run into an error the page can read.
 * action_script checks and quotes the page's texts before they enter the script; the caller puts
 * the folder change in front and runs the result. action_outcome then answers null or throws the
 * text from classify_git_failure. The scripts announce some refusals of their own by echoing a
 * "VELMAR_GIT_" marker and exiting with 3, and failure_code looks for those markers before it
 * reads git's own wording.
 */
#include "git/git_act.hpp"

#include "git/git_checks.hpp"
#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"
#include "text/unicode_space.hpp"

#include <fmt/format.h>

#include <array>
#include <deque>
#include <utility>

namespace velmar::git {
namespace {

// Fails in a repository without a first commit. The two unstage scripts then take entries out of
// the index with rm --cached, as there is no HEAD to reset to.
constexpr std::string_view kHeadTest = "g rev-parse -q --verify HEAD >/dev/null 2>&1";

// The check has to stay although the name is quoted: quoting does not stop git from reading a
// leading '-' as an option.
std::string quoted_branch(std::string_view name) {
  check_branch_name(name);
  return ssh::single_quoted(name);
}

// Scanned from top to bottom, and the first phrase found decides the code. Phrases must be written
// in lower case because failure_code lowers the output before searching; a capital here would
// never match.
const std::array<std::pair<std::string_view, std::string_view>, 20> kPhrases{{
    {"permission denied (publickey", "VELMAR_GIT_AUTH"},
    {"host key verification failed", "VELMAR_GIT_AUTH"},
    {"could not read username", "VELMAR_GIT_AUTH"},
    {"could not read password", "VELMAR_GIT_AUTH"},
    {"authentication failed", "VELMAR_GIT_AUTH"},
    {"terminal prompts disabled", "VELMAR_GIT_AUTH"},
    {"could not read from remote repository", "VELMAR_GIT_AUTH"},
    {"please tell me who you are", "VELMAR_GIT_IDENTITY"},
    {"empty ident name", "VELMAR_GIT_IDENTITY"},
    {"non-fast-forward", "VELMAR_GIT_REJECTED"},
    {"[rejected]", "VELMAR_GIT_REJECTED"},
    {"fetch first", "VELMAR_GIT_REJECTED"},
    {"not possible to fast-forward", "VELMAR_GIT_DIVERGED"},
    {"diverging branches", "VELMAR_GIT_DIVERGED"},
    {"have diverged", "VELMAR_GIT_DIVERGED"},
    {"would be overwritten", "VELMAR_GIT_OVERWRITE"},
    {"no tracking information", "VELMAR_GIT_NO_UPSTREAM"},
    {"no upstream", "VELMAR_GIT_NO_UPSTREAM"},
    {"nothing to commit", "VELMAR_GIT_NOTHING"},
    {"no changes added to commit", "VELMAR_GIT_NOTHING"},
}};

// The returned view points at a string literal, so it stays valid after the output is gone.
std::string_view failure_code(std::string_view output) {
  // Markers are searched in the raw output and win over phrases. VELMAR_GIT_NO_REMOTE has no
  // phrase in the table, so its marker is the one way to reach that code.
  for (std::string_view marker : {"VELMAR_GIT_IDENTITY", "VELMAR_GIT_NO_REMOTE", "VELMAR_GIT_NO_UPSTREAM"}) {
    if (output.find(marker) != std::string_view::npos) return marker;
  }
  // Lowers ASCII letters alone and leaves other UTF-8 bytes as they are: "Permission denied
  // (publickey)" becomes "permission denied (publickey)" and gives VELMAR_GIT_AUTH.
  std::string lower(output);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [phrase, code] : kPhrases) {
    if (lower.find(phrase) != std::string::npos) return code;
  }
  return "VELMAR_GIT_FAILED";
}

}  // namespace

// Throws before anything is sent when a text is refused. Input stays empty except for a commit
// with a message, and the limit keeps its default except for push, pull and fetch, which talk to a
// remote.
ActionScript action_script(const GitAction& action) {
  ActionScript out;
  switch (action.kind) {
    case GitActionKind::Stage:
      out.script = "g add -A -- " + quote_path_list(action.paths);
      break;
    case GitActionKind::Unstage: {
      std::string list = quote_path_list(action.paths);
      // The list goes in as a format argument, so braces in a file name are not read as format
      // fields.
      out.script = fmt::format("if {}; then g reset -q -- {}; else g rm -q --cached -r -- {}; fi", kHeadTest, list, list);
      break;
    }
    case GitActionKind::StageAll:
      out.script = "g add -A";
      break;
    case GitActionKind::UnstageAll:
      out.script = fmt::format("if {}; then g reset -q; else g rm -q --cached -r -- .; fi", kHeadTest);
      break;
    case GitActionKind::StageTracked:
      out.script = "g add -u";
      break;
    case GitActionKind::StageUntracked:
      // NUL separators keep names with spaces or newlines whole, and -r skips git add when no
      // untracked file is listed.
      out.script = "g ls-files -z -o --exclude-standard | xargs -0 -r git add --";
      break;
    case GitActionKind::Discard:
      // Restores the files from the index, so changes already staged survive a discard.
      out.script = "g checkout -q -- " + quote_path_list(action.paths);
      break;
    case GitActionKind::Commit: {
      std::string_view message = text::trim_unicode_space(action.message);
      if (message.empty() && !action.amend) throw CommandError("Message de commit vide.");
      // Shell && and || group from the left, so a missing name or a missing email both lead to the
      // marker and exit 3 before the commit starts.
      std::string identity = "[ -n \"$(g config user.name)\" ] && [ -n \"$(g config user.email)\" ] || "
                             "{ echo 'VELMAR_GIT_IDENTITY'; exit 3; }; ";
      // The message travels on standard input (-F -), so it needs no shell quoting. An amend with
      // a blank message keeps the old one through --no-edit.
      std::string_view commit = !action.amend      ? "g commit -q -F -"
                                : !message.empty() ? "g commit -q --amend -F -"
                                                   : "g commit -q --amend --no-edit";
      out.script = identity + std::string(commit);
      out.input = std::string(message);
      break;
    }
    case GitActionKind::Push:
      // With an upstream this is a plain push. Otherwise it picks "origin" if present, else the
      // first remote listed (backup and fork give backup), and -u records the upstream so the next
      // push takes the short path. A detached HEAD has no branch to push, and its echoed text is
      // no marker, so it is reported as VELMAR_GIT_FAILED with that line as detail.
      out.script =
          "if g rev-parse -q --verify '@{upstream}' >/dev/null 2>&1; then g push; else r=$(g remote | grep -x "
          "origin || g remote | head -n 1); [ -n \"$r\" ] || { echo 'VELMAR_GIT_NO_REMOTE'; exit 3; }; b=$(g "
          "symbolic-ref -q --short HEAD) || { echo 'HEAD détachée'; exit 3; }; g push -u \"$r\" \"$b\"; fi";
      out.limit = kGitRemoteActLimit;
      break;
    case GitActionKind::Pull:
      // --ff-only never creates a merge commit: when both sides have moved, git refuses and the
      // failure reads as VELMAR_GIT_DIVERGED.
      out.script =
          "g rev-parse -q --verify '@{upstream}' >/dev/null 2>&1 || { echo 'VELMAR_GIT_NO_UPSTREAM'; exit 3; }; "
          "g pull -q --ff-only";
      out.limit = kGitRemoteActLimit;
      break;
    case GitActionKind::Fetch:
      out.script = "g fetch -q --all --prune";
      out.limit = kGitRemoteActLimit;
      break;
    case GitActionKind::Switch: {
      std::string name = quoted_branch(action.name);
      // A remote branch gets a new local branch that tracks it. For a local one, the trailing "--"
      // makes git take the name as a branch even when a file has the same name.
      out.script = action.remote ? "g checkout -q --track " + name
                                 : fmt::format("g check-ref-format --branch {} >/dev/null && g checkout -q {} --",
                                               name, name);
      break;
    }
    case GitActionKind::CreateBranch: {
      std::string name = quoted_branch(action.name);
      // Doubled braces are fmt's escape for the shell's single ones.
      out.script = fmt::format(
          "g check-ref-format --branch {} >/dev/null || {{ echo 'Nom de branche refusé par git.'; exit 3; }}; "
          "g checkout -q -b {}",
          name, name);
      break;
    }
    case GitActionKind::DeleteBranch:
      // The lower-case -d makes git refuse a branch that is not fully merged.
      out.script = "g branch -q -d " + quoted_branch(action.name);
      break;
  }
  return out;
}

std::string classify_git_failure(std::string_view output) {
  std::deque<std::string_view> kept;
  DetailLines lines(output);
  while (auto line = lines.next()) {
    kept.push_back(*line);
    if (kept.size() > 8) kept.pop_front();
  }
  std::string text(failure_code(output));
  text += kGitSeparator;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) text += '\n';
    text += kept[i];
  }
  return text;
}

Json action_outcome(const GitRun& run) {
  if (run.status_received && run.exit_status == 0) return nullptr;
  throw CommandError(classify_git_failure(run.output));
}

}  // namespace velmar::git
