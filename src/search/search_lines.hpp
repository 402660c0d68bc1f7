#pragma once
// The server command's output as hits: lines cut from the byte stream, each
// read by the rule of its search kind, and how a finished command ends.
#include "runtime/json_read.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::search {

struct SearchHit {
  std::string path;
  std::optional<std::uint64_t> line;  // content hits only
  std::optional<std::string> text;    // content hits only, at most kHitTextLimit scalars
  bool is_dir = false;
  bool operator==(const SearchHit&) const = default;
};

// path, line, text, isDir, in that order.
void to_json(Json& out, const SearchHit& hit);

inline constexpr std::size_t kHitTextLimit = 400;
// A line longer than this keeps its start; the rest, up to the next line feed, is skipped.
inline constexpr std::size_t kLineByteLimit = 64 * 1024;

// Cuts lines out of the output as it arrives, in bytes, so a character split
// between two messages stays whole. The buffer never holds more than
// kLineByteLimit bytes, however long a line the server prints.
class LineSplitter {
 public:
  // Calls `line` with each whole line, its trailing CR and LF removed, empty lines left out.
  void feed(std::string_view bytes, const std::function<void(std::string_view)>& line);

 private:
  void finish(const std::function<void(std::string_view)>& line);
  std::string pending_;
  bool skipping_ = false;  // past the bound: the kept start waits for the line's end
};

// The text clipped to its first `limit` Unicode scalars (valid UTF-8 in).
std::string clip_scalars(std::string_view text, std::size_t limit);

// "path:line:text" as grep prints it; nothing for a line that does not read as one.
std::optional<SearchHit> parse_content_line(std::string_view line);
// One path per line as find prints it.
std::optional<SearchHit> parse_name_line(std::string_view line);

enum class CommandEnding {
  cancelled,     // stopped by the user
  lost,          // the connection ended under the command
  no_grep,       // content search without grep
  no_tools,      // regular-expression name search without find or grep
  walk,          // plain-text name search without the tools: walk the folders over SFTP
  failed,        // the server command failed and found nothing
  complete,
};

struct CommandOutcome {
  bool still_registered = true;
  bool session_ended = false;  // the session ended, not just the channel
  std::optional<int> status;
  bool content = false;
  bool plain = false;
  std::uint64_t total = 0;
};

CommandEnding decide_ending(const CommandOutcome& outcome);

}  // namespace velmar::search
