// Reading the git action the page sends, in object and array form, and each refusal's message.
#include "git/git_action.hpp"

#include <gtest/gtest.h>

namespace velmar::git {
namespace {

// Gives the reader's error text, or an empty string when the value is accepted, so an expected
// message also proves that the reading failed.
std::string refusal(const char* json) {
  try {
    read_json<GitAction>(Json::parse(json));
  } catch (const JsonReadError& error) {
    return error.what();
  }
  return "";
}

TEST(GitActionReader, ReadsEachKind) {
  // In object form the fields are found by name, so their order is free: the commit below puts its
  // message before the kind.
  auto stage = read_json<GitAction>(Json::parse(R"({"kind":"stage","paths":["a b","c"]})"));
  EXPECT_EQ(stage.kind, GitActionKind::Stage);
  EXPECT_EQ(stage.paths, (std::vector<std::string>{"a b", "c"}));
  auto commit = read_json<GitAction>(Json::parse(R"({"message":" m ","kind":"commit","amend":true})"));
  EXPECT_EQ(commit.kind, GitActionKind::Commit);
  // The reader keeps the spaces around the message; trimming is not its work.
  EXPECT_EQ(commit.message, " m ");
  EXPECT_TRUE(commit.amend);
  // A push takes no fields, so the stray paths member is ignored even though its type would be
  // wrong for a stage.
  auto push = read_json<GitAction>(Json::parse(R"({"kind":"push","paths":7})"));
  EXPECT_EQ(push.kind, GitActionKind::Push);
  auto empty = read_json<GitAction>(Json::parse(R"({"kind":"stage","paths":[]})"));
  EXPECT_TRUE(empty.paths.empty());
  // In array form the tag comes first and the fields follow by position, here name and then
  // remote.
  auto sw = read_json<GitAction>(Json::parse(R"(["switch","origin/feature",true])"));
  EXPECT_EQ(sw.kind, GitActionKind::Switch);
  EXPECT_EQ(sw.name, "origin/feature");
  EXPECT_TRUE(sw.remote);
  auto discard = read_json<GitAction>(Json::parse(R"(["discard",["x"]])"));
  EXPECT_EQ(discard.kind, GitActionKind::Discard);
  EXPECT_EQ(discard.paths, std::vector<std::string>{"x"});
  // These are the kinds not read above. Each value carries both paths and name, so the kinds that
  // need one find it and the others ignore it. Turning the kind back into its tag checks both
  // directions of the mapping.
  for (const char* tag : {"unstage", "stageAll", "unstageAll", "stageTracked", "stageUntracked", "pull", "fetch",
                          "createBranch", "deleteBranch"}) {
    Json value = {{"kind", tag}, {"paths", {"p"}}, {"name", "n"}};
    EXPECT_EQ(action_tag(read_json<GitAction>(value).kind), tag);
  }
}

TEST(GitActionReader, Refusals) {
  // Tags are case-sensitive, and when several fields are missing the first in the order message,
  // amend is named. Array lengths leave out the tag, so ["commit","m"] has length 1. Too few
  // elements name the variant and its size, while extra ones are reported as a sequence of the
  // wrong length.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"kind":"commit","message":"m"})", "missing field `amend`"},
      {R"({"kind":"commit","amend":false})", "missing field `message`"},
      {R"({"kind":"commit"})", "missing field `message`"},
      {R"({"kind":"switch","name":"x"})", "missing field `remote`"},
      {R"({"kind":"Stage","paths":[]})",
       "unknown variant `Stage`, expected one of `stage`, `unstage`, `stageAll`, `unstageAll`, `stageTracked`, "
       "`stageUntracked`, `discard`, `commit`, `push`, `pull`, `fetch`, `switch`, `createBranch`, `deleteBranch`"},
      {R"({"paths":[]})", "missing field `kind`"},
      {R"({"kind":3})", "invalid type: integer `3`, expected variant identifier"},
      {"null", "invalid type: unit value, expected internally tagged enum GitAction"},
      {R"("push")", "invalid type: string \"push\", expected internally tagged enum GitAction"},
      {R"({"kind":"stage","paths":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"kind":"stage","paths":[null]})", "invalid type: unit value, expected a string"},
      {R"({"kind":"commit","message":"m","amend":1})", "invalid type: integer `1`, expected a boolean"},
      {R"([])", "missing field `kind`"},
      {R"(["commit","m"])", "invalid length 1, expected struct variant GitAction::Commit with 2 elements"},
      {R"(["stage"])", "invalid length 0, expected struct variant GitAction::Stage with 1 element"},
      {R"(["push",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["deleteBranch","a","b"])", "invalid length 2, expected 1 element in sequence"},
  };
  // The JSON is printed on a mismatch, since several cases share the same expected message.
  for (const auto& [json, message] : cases) EXPECT_EQ(refusal(json), message) << json;
}

}  // namespace
}  // namespace velmar::git
