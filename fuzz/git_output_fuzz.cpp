// git's output as any server may print it, cut or whole: no reader fails except with its own refusal, the answers
// keep their shape, and a failure always reads as one of the codes followed by the separator.
#include "git/git_act.hpp"
#include "git/git_branches.hpp"
#include "git/git_commit.hpp"
#include "git/git_diff.hpp"
#include "git/git_log.hpp"
#include "git/git_status.hpp"
#include "runtime/command_error.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool cut = (data[0] & 1) != 0;
  const bool detail = (data[0] & 2) != 0;
  std::string_view output(reinterpret_cast<const char*>(data) + 1, size - 1);

  velmar::Json status = velmar::git::parse_status(output, detail, cut);
  if (!status.is_null()) {
    if (status.size() != 15 || !status["files"].is_array()) std::abort();
    for (const auto& file : status["files"]) {
      if (file["path"].get<std::string>().empty() || file["code"].get<std::string>().size() != 2) std::abort();
    }
  }
  velmar::Json page = velmar::git::parse_log(output, cut);
  if (page["commits"].size() > velmar::git::kLogPage) std::abort();
  velmar::Json branches = velmar::git::parse_branches(output, cut);
  if (!branches.is_array()) std::abort();
  try {
    velmar::Json detail_json = velmar::git::parse_commit_detail(output, cut);
    if (detail_json["files"].size() > velmar::git::kCommitFilesMax) std::abort();
  } catch (const velmar::CommandError&) {
  }
  velmar::Json diff = velmar::git::parse_diff(output, cut);
  if (!diff["truncated"].is_boolean()) std::abort();
  velmar::git::parse_numstat(output, cut);
  velmar::git::parse_upstream_track(output);

  std::string failure = velmar::git::classify_git_failure(output);
  if (!failure.starts_with("VELMAR_GIT_") || failure.find("@@@VELMAR-GIT@@@") == std::string::npos) std::abort();
  return 0;
}
