#pragma once
// The git action the page asks for: a tag in "kind" beside that kind's members, or an array of the tag and the
// members in order.
#include "runtime/json_read.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velmar::git {

enum class GitActionKind {
  Stage,
  Unstage,
  StageAll,
  UnstageAll,
  StageTracked,
  StageUntracked,
  Discard,
  Commit,
  Push,
  Pull,
  Fetch,
  Switch,
  CreateBranch,
  DeleteBranch,
};

struct GitAction {
  GitActionKind kind = GitActionKind::StageAll;
  std::vector<std::string> paths;  // Stage, Unstage, Discard
  std::string message;             // Commit
  bool amend = false;              // Commit
  std::string name;                // Switch, CreateBranch, DeleteBranch
  bool remote = false;             // Switch
};

std::string_view action_tag(GitActionKind kind);

}  // namespace velmar::git

// Throws JsonReadError with the reader's message.
template <>
struct velmar::JsonReader<velmar::git::GitAction> {
  static velmar::git::GitAction read(const Json& value);
};
