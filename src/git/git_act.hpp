#pragma once
// The scripts of the git actions and the reading of a failed one into a "VELMAR_GIT_" code with git's last lines.
#include "git/git_action.hpp"
#include "git/git_output.hpp"

#include <string>
#include <string_view>

namespace velmar::git {

struct ActionScript {
  std::string script;  // after the folder change
  std::string input;   // the commit message, else empty
  std::chrono::seconds limit = kGitActLimit;
};

// Checks the action's texts first: "Liste de fichiers invalide.", "Chemin invalide.", "Nom de branche invalide.",
// "Message de commit vide.".
ActionScript action_script(const GitAction& action);

// The code, the separator, then up to eight detail lines.
std::string classify_git_failure(std::string_view output);

// What an action's run answers: null when it ended with status 0; an unfinished run (no status, the session gone)
// is a failure, never a success.
Json action_outcome(const GitRun& run);

}  // namespace velmar::git
