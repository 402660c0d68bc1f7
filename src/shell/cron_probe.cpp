/*
 * Builds the probe script and reads its output back by marker words, so a marker changed in the
 * script must change in the parser too. The parser works on views into the output and copies only
 * what goes into the JSON. Each answer is read on its own, so one missing marker leaves the others
 * intact.
 */
#include "shell/cron_probe.hpp"

#include "text/unicode_space.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace velmar::shell {

namespace {

constexpr std::string_view kBlanks = "          ";
constexpr std::string_view kInnerBlanks = "            ";

// A final newline adds no empty last line, and "a\r\nb" gives "a" and "b". The views point into
// the text, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  while (true) {
    line = text::trim_unicode_space(line);
    if (line.empty()) return words;
    std::string_view word = text::first_word(line);
    words.push_back(word);
    line.remove_prefix(word.size());
  }
}

// Takes what stands between the first PATH_BEGIN and the next PATH_BEGIN or PATH_END, or the end
// of the output when neither follows. A result without any "/" is no path and gives nothing.
std::optional<std::string> login_path_of(std::string_view output) {
  constexpr std::string_view kBegin = "PATH_BEGIN";
  std::size_t begin = output.find(kBegin);
  if (begin == std::string_view::npos) return std::nullopt;
  std::string_view rest = output.substr(begin + kBegin.size());
  rest = rest.substr(0, rest.find(kBegin));
  rest = rest.substr(0, rest.find("PATH_END"));
  rest = text::trim_unicode_space(rest);
  if (rest.empty() || rest.find('/') == std::string_view::npos) return std::nullopt;
  return std::string(rest);
}

Json optional_json(const auto& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

std::string cron_probe_script() {
  // Joined by blanks, not newlines, so each statement carries the semicolon it needs. D_UNKNOWN is
  // matched by no test in the parser and so ends up as a null daemon.
  const std::string_view statements[] = {
      "command -v crontab >/dev/null 2>&1 && echo CMD_YES || echo CMD_NO;",
      "if command -v pgrep >/dev/null 2>&1; then",
      "if pgrep -x cron >/dev/null 2>&1 || pgrep -x crond >/dev/null 2>&1; then echo D_YES; else echo D_NO; fi;",
      "elif command -v systemctl >/dev/null 2>&1; then",
      "if systemctl is-active --quiet cron 2>/dev/null || systemctl is-active --quiet crond 2>/dev/null; then echo "
      "D_YES; else echo D_NO; fi;",
      "else echo D_UNKNOWN; fi;",
      "command -v flock >/dev/null 2>&1 && echo FLOCK_YES || echo FLOCK_NO;",
      "echo CLOCK $(date +%s) $(date +%z);",
      "echo PATH_BEGIN; (bash -lc 'printf %s \"$PATH\"' 2>/dev/null || printf %s \"$PATH\"); echo; echo PATH_END",
  };
  std::string script(statements[0]);
  for (std::size_t i = 1; i < std::size(statements); ++i) {
    script += (i == 2 || i == 4) ? kInnerBlanks : kBlanks;
    script += statements[i];
  }
  return script;
}

std::optional<std::int32_t> parse_utc_offset(std::string_view word) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (word.size() != 5 || (word[0] != '+' && word[0] != '-') || !std::all_of(word.begin() + 1, word.end(), digit)) {
    return std::nullopt;
  }
  // "-0330" gives (0 * 10 + 3) * 60 + 3 * 10 + 0 = 210, then -210. The size test above makes the
  // fixed indexes valid.
  std::int32_t minutes = ((word[1] - '0') * 10 + (word[2] - '0')) * 60 + (word[3] - '0') * 10 + (word[4] - '0');
  return word[0] == '-' ? -minutes : minutes;
}

std::optional<std::int64_t> parse_epoch(std::string_view word) {
  // One sign at most, then digits; from_chars takes a "-" but not a "+".
  std::string_view digits = word;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // A negative number keeps its sign for from_chars, so the lowest 64-bit value still parses,
  // though its digits alone would overflow. "+42" is read as "42".
  std::string_view number = word.starts_with('-') ? word : digits;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

Json parse_cron_probe(std::string_view output) {
  auto lines = lines_of(output);
  // Whole lines are compared because "CMD_YES" contains "D_YES" and "CMD_NO" contains "D_NO"; a
  // substring search would take the crontab answer for the daemon's.
  auto has_line = [&](std::string_view wanted) { return std::find(lines.begin(), lines.end(), wanted) != lines.end(); };
  Json daemon = has_line("D_YES") ? Json(true) : has_line("D_NO") ? Json(false) : Json(nullptr);

  std::optional<std::int64_t> clock;
  std::optional<std::int32_t> offset;
  for (std::string_view line : lines) {
    std::string_view trimmed = text::trim_unicode_space(line);
    // Only leading space is skipped, so the blank after the marker survives even when both dates
    // came back empty.
    if (!line.substr(static_cast<std::size_t>(trimmed.data() - line.data())).starts_with("CLOCK ")) continue;
    auto words = words_of(line);
    if (words.size() > 1) clock = parse_epoch(words[1]);
    if (words.size() > 2) offset = parse_utc_offset(words[2]);
    // The first CLOCK line decides, even if garbled. "CLOCK 1700000000 +0200" gives clock
    // 1700000000 and offset 120.
    break;
  }

  // All six keys are set whatever came back: empty output gives false for hasCommand and hasFlock,
  // and null for the other four.
  Json environment = Json::object();
  environment["hasCommand"] = output.find("CMD_YES") != std::string_view::npos;
  environment["daemon"] = daemon;
  environment["loginPath"] = optional_json(login_path_of(output));
  environment["hasFlock"] = output.find("FLOCK_YES") != std::string_view::npos;
  environment["clock"] = optional_json(clock);
  environment["tzOffsetMinutes"] = optional_json(offset);
  return environment;
}

}  // namespace velmar::shell
