/*
 * Turns the raw output of a search command into hits and names the way the command ended. Byte
 * chunks go through a splitter that keeps an unfinished line between calls. Whole lines then go to
 * one of two parsers, for content hits or for bare paths, which answer nothing for a line they
 * cannot read. Once the command is over, its recorded outcome is reduced to one ending.
 */
#include "search/search_lines.hpp"

#include "search/search_request.hpp"
#include "text/text_codec.hpp"

#include <charconv>

namespace velmar::search {

void to_json(Json& out, const SearchHit& hit) {
  out = Json::object();
  out["path"] = hit.path;
  out["line"] = hit.line ? Json(*hit.line) : Json(nullptr);
  out["text"] = hit.text ? Json(*hit.text) : Json(nullptr);
  out["isDir"] = hit.is_dir;
}

void LineSplitter::feed(std::string_view bytes, const std::function<void(std::string_view)>& line) {
  while (!bytes.empty()) {
    std::size_t feed_at = bytes.find('\n');
    std::string_view part = bytes.substr(0, feed_at);
    if (!skipping_) {
      // pending_ stays within the bound, so this cannot wrap below zero. With 65,530 bytes held, a
      // 10-byte part adds 6 and sets skipping_; what follows is dropped until a line feed.
      std::size_t room = kLineByteLimit - pending_.size();
      pending_.append(part.substr(0, room));
      if (part.size() > room) skipping_ = true;
    }
    if (feed_at == std::string_view::npos) return;
    finish(line);
    bytes.remove_prefix(feed_at + 1);
  }
}

void LineSplitter::finish(const std::function<void(std::string_view)>& line) {
  std::string_view text = pending_;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  if (!text.empty()) line(text);
  pending_.clear();
  skipping_ = false;
}

std::string clip_scalars(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A scalar starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
      // "aéb" with limit 2 stops at the b and gives the 3 bytes of "aé", so no character is cut.
      if (count == limit) return std::string(text.substr(0, i));
      ++count;
    }
  }
  return std::string(text);
}

namespace {

std::optional<std::uint64_t> line_number(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must fill the whole field: "12a" and a value past 64 bits both give nothing.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (digits.front() < '0' || digits.front() > '9') return std::nullopt;
  return value;
}

}  // namespace

// The path keeps the server's bytes (as listings give names) so it opens as
// it is; the line's text is for reading only.
std::optional<SearchHit> parse_content_line(std::string_view line) {
  std::size_t first = line.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t second = line.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto number = line_number(line.substr(first + 1, second - first - 1));
  if (!number) return std::nullopt;
  std::string_view path = line.substr(0, first);
  if (!is_clean_absolute_path(path)) return std::nullopt;
  return SearchHit{text::decode_text(path), number,
                   clip_scalars(text::to_utf8_lossy(line.substr(second + 1)), kHitTextLimit), false};
}

std::optional<SearchHit> parse_name_line(std::string_view line) {
  if (!is_clean_absolute_path(line)) return std::nullopt;
  return SearchHit{text::decode_text(line), std::nullopt, std::nullopt, false};
}

// The order of the tests decides: a stop outranks a lost session, and both outrank the exit
// status.
CommandEnding decide_ending(const CommandOutcome& outcome) {
  if (!outcome.still_registered) return CommandEnding::cancelled;
  if (outcome.session_ended) return CommandEnding::lost;
  if (outcome.status == 127) {
    if (outcome.content) return CommandEnding::no_grep;
    return outcome.plain ? CommandEnding::walk : CommandEnding::no_tools;
  }
  // A bad status after at least one hit still ends complete, and so does a missing status.
  if (outcome.status && *outcome.status >= 2 && outcome.total == 0) return CommandEnding::failed;
  return CommandEnding::complete;
}

}  // namespace velmar::search
