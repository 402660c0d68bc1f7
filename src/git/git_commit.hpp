#pragma once
// One commit's detail (head fields, message, per-file line counts) and git's "--numstat -z" listing.
#include "runtime/json_read.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::git {

inline constexpr std::size_t kCommitFilesMax = 200;

struct GitLineCounts {
  std::uint32_t added = 0;
  std::uint32_t removed = 0;
  bool binary = false;
};

struct GitFileChange {
  std::string path;
  GitLineCounts lines;
};

Json line_counts_json(const GitLineCounts& counts);

// Records split at NUL; with `cut`, the piece after the last NUL is dropped (it may be a path cut short).
std::vector<GitFileChange> parse_numstat(std::string_view text, bool cut);

// "Commit invalide." unless 4 to 64 ASCII hex digits.
void check_commit_name(std::string_view hash);
std::string commit_detail_body(std::string_view root, std::string_view hash);
// "Commit introuvable." when the head's first field is not a full hash (40 or 64 hex digits).
Json parse_commit_detail(std::string_view output, bool cut);

}  // namespace velmar::git
