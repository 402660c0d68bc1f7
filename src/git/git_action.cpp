/*
 * Reads the page's JSON into a GitAction, driven by one table of tags and member names. The reader
 * accepts an object with "kind" or an array that starts with the tag; both forms look the tag up
 * with read_tag and end in build, which takes the values in the table's member order. Wrong types,
 * unknown tags and wrong lengths stop the reading with an error. File paths, branch names and
 * messages are checked for their JSON type alone here; their content is judged when the script is
 * built.
 */
#include "git/git_action.hpp"

#include <fmt/format.h>

#include <array>
#include <initializer_list>

namespace velmar::git {
namespace {

// An initializer_list does not own its elements. They last as long as kVariants because the table
// is initialised in place.
struct Variant {
  GitActionKind kind;
  std::string_view tag;
  std::string_view name;
  std::initializer_list<std::string_view> members;
};

// Rows must stay in the order of GitActionKind, since action_tag uses the enum value as index:
// Commit has value 7 and row 7 holds "commit". The order of the member names is also the order
// expected in the array form.
const std::array<Variant, 14> kVariants{{
    {GitActionKind::Stage, "stage", "Stage", {"paths"}},
    {GitActionKind::Unstage, "unstage", "Unstage", {"paths"}},
    {GitActionKind::StageAll, "stageAll", "StageAll", {}},
    {GitActionKind::UnstageAll, "unstageAll", "UnstageAll", {}},
    {GitActionKind::StageTracked, "stageTracked", "StageTracked", {}},
    {GitActionKind::StageUntracked, "stageUntracked", "StageUntracked", {}},
    {GitActionKind::Discard, "discard", "Discard", {"paths"}},
    {GitActionKind::Commit, "commit", "Commit", {"message", "amend"}},
    {GitActionKind::Push, "push", "Push", {}},
    {GitActionKind::Pull, "pull", "Pull", {}},
    {GitActionKind::Fetch, "fetch", "Fetch", {}},
    {GitActionKind::Switch, "switch", "Switch", {"name", "remote"}},
    {GitActionKind::CreateBranch, "createBranch", "CreateBranch", {"name"}},
    {GitActionKind::DeleteBranch, "deleteBranch", "DeleteBranch", {"name"}},
}};

constexpr std::string_view kUnitValue = "unit value";

[[noreturn]] void refuse_type(const Json& value, std::string_view expected) {
  throw JsonReadError(
      fmt::format("invalid type: {}, expected {}", describe_unexpected(value, kUnitValue), expected));
}

// Tags match exactly, so "stageAll" is found and "StageAll" is not. The reference points into the
// static table and stays valid.
const Variant& read_tag(const Json& value) {
  if (!value.is_string()) refuse_type(value, "variant identifier");
  const auto& tag = value.get_ref<const std::string&>();
  for (const auto& variant : kVariants) {
    if (variant.tag == tag) return variant;
  }
  // Lists the accepted tags in table order, as "one of `stage`, `unstage`, ...".
  std::string expected = "one of ";
  for (std::size_t i = 0; i < kVariants.size(); ++i) {
    if (i > 0) expected += ", ";
    expected += fmt::format("`{}`", kVariants[i].tag);
  }
  throw JsonReadError(fmt::format("unknown variant `{}`, expected {}", tag, expected));
}

std::string read_text(const Json& value) {
  if (!value.is_string()) refuse_type(value, "a string");
  return value.get<std::string>();
}

bool read_flag(const Json& value) {
  if (!value.is_boolean()) refuse_type(value, "a boolean");
  return value.get<bool>();
}

// An empty array passes here and is refused later by quote_path_list. One element that is not a
// string refuses the whole list.
std::vector<std::string> read_paths(const Json& value) {
  if (!value.is_array()) refuse_type(value, "a sequence");
  std::vector<std::string> paths;
  paths.reserve(value.size());
  for (const Json& path : value) paths.push_back(read_text(path));
  return paths;
}

// Needs one value per member name, as the index is not checked. Fields the variant does not name
// keep their defaults. A new member name in the table also needs a branch here, or its value is
// dropped silently.
GitAction build(const Variant& variant, const std::vector<Json>& members) {
  GitAction action;
  action.kind = variant.kind;
  std::size_t i = 0;
  for (std::string_view member : variant.members) {
    const Json& value = members[i++];
    if (member == "paths") action.paths = read_paths(value);
    else if (member == "message") action.message = read_text(value);
    else if (member == "amend") action.amend = read_flag(value);
    else if (member == "name") action.name = read_text(value);
    else if (member == "remote") action.remote = read_flag(value);
  }
  return action;
}

std::string elements(std::size_t count) { return fmt::format("{} element{}", count, count == 1 ? "" : "s"); }

}  // namespace

// No range check: the kind must be one of the declared enumerators.
std::string_view action_tag(GitActionKind kind) { return kVariants[static_cast<std::size_t>(kind)].tag; }

}  // namespace velmar::git

velmar::git::GitAction velmar::JsonReader<velmar::git::GitAction>::read(const Json& value) {
  using namespace velmar::git;
  if (value.is_array()) {
    // Must come before value[0], which needs an element to read.
    if (value.empty()) throw_missing_field("kind");
    const Variant& variant = read_tag(value[0]);
    // The tag is not counted. ["switch", "main"] has 1 value where 2 are wanted and is refused as
    // too short; ["push", true] has 1 where 0 are wanted and is refused as too long.
    std::size_t found = value.size() - 1;
    std::size_t wanted = variant.members.size();
    if (found < wanted) {
      throw_invalid_length(found, fmt::format("struct variant GitAction::{} with {}", variant.name, elements(wanted)));
    }
    if (found > wanted) throw_invalid_length(found, fmt::format("{} in sequence", elements(wanted)));
    return build(variant, std::vector<Json>(value.begin() + 1, value.end()));
  }
  if (!value.is_object()) refuse_type(value, "internally tagged enum GitAction");
  auto kind = value.find("kind");
  if (kind == value.end()) throw_missing_field("kind");
  const Variant& variant = read_tag(*kind);
  // For a kind without members, other keys in the object are ignored, whereas the array form
  // refuses extra values.
  if (variant.members.size() == 0) return build(variant, {});
  return build(variant, read_record_members(value, variant.name, variant.members));
}
