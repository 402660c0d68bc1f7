#pragma once
// Privileged operations as the page sends them, and their preparation: one
// fixed shell command and the French text the password prompt shows.
#include "runtime/json_read.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmar::remote {

struct SudoTask {
  std::string op;                    // mkdir, touch, rm_dir, rm_file, rename, chmod, chmod_r
  std::string path;
  std::optional<std::string> path2;  // the destination (rename) or the mode (chmod, chmod_r)
};

enum class SudoOp { mkdir, touch, rm_dir, rm_file, rename, chmod, chmod_r };

struct PreparedSudo {
  SudoOp op = SudoOp::mkdir;
  std::string path;
  std::string path2;        // destination or mode; empty for the others
  std::string command;      // run after "sudo -S -k -p '' -- "
  std::string description;  // paths as received
};

inline constexpr std::size_t kSudoBatchLimit = 500;
inline constexpr std::size_t kSudoSummaryLines = 12;

// Checks the task and builds its command; throws CommandError with the French refusal.
PreparedSudo build_sudo_command(const SudoTask& task);

// "{n} opérations privilégiées :\n\n" and the first twelve texts, one empty line apart.
std::string sudo_batch_summary(const std::vector<PreparedSudo>& prepared);

}  // namespace velmar::remote

namespace velmar {

// An object {op, path, path2?} or an array of exactly [op, path, path2].
template <>
struct JsonReader<remote::SudoTask> {
  static remote::SudoTask read(const Json& value);
};
template <>
struct JsonReader<std::vector<remote::SudoTask>> {
  static std::vector<remote::SudoTask> read(const Json& value);
};

}  // namespace velmar
