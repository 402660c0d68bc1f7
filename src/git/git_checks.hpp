#pragma once
// The checks every text from the page passes before it enters a git script, and the quoting that follows them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::git {

inline constexpr std::size_t kGitPathListMax = 500;

// Each throws CommandError with its refusal: "Chemin invalide.", "Liste de fichiers invalide.",
// "Nom de branche invalide.".
void check_absolute_path(std::string_view path);
void check_relative_path(std::string_view path);
void check_branch_name(std::string_view name);
// The paths as single-quoted shell words joined by one space.
std::string quote_path_list(const std::vector<std::string>& paths);

// The meaningful lines of a failed action's output, one at a time: trailing white space gone, blank lines and the
// scripts' own "VELMAR_GIT_" markers skipped.
class DetailLines {
 public:
  explicit DetailLines(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next();

 private:
  std::string_view rest_;
  bool done_ = false;
};

}  // namespace velmar::git
