/*
 * Cuts the output of git scripts into sections, lines and fields, and reads decimal numbers
 * strictly. The splitters return views into the text they are given, so that text must outlive the
 * result. The three number readers share one template and answer a bad or out-of-range number with
 * nothing, leaving the caller to choose a default.
 */
#include "git/git_text.hpp"

#include "ssh/shell_quote.hpp"

#include <charconv>
#include <limits>
#include <string>

namespace velmar::git {

std::string enter_folder(std::string_view folder) { return "cd " + ssh::single_quoted(folder) + " || exit 1; "; }

bool is_no_git_output(std::string_view output) { return output == "NOGIT"; }

// An empty text still gives one empty section, so a caller may subtract one from the size.
std::vector<std::string_view> split_sections(std::string_view text, std::string_view separator, std::size_t count) {
  std::vector<std::string_view> sections;
  for (std::size_t start = 0;;) {
    std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      sections.push_back(text.substr(start));
      break;
    }
    sections.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  while (sections.size() < count) sections.emplace_back();
  return sections;
}

std::vector<std::string_view> text_lines(std::string_view text, bool cut) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  // A text ending in "\n" leaves `start` at its size, so no empty line is added. A last line taken
  // here keeps its "\r".
  if (start < text.size() && !cut) lines.push_back(text.substr(start));
  return lines;
}

// The result has one piece more than there are separators: "a,,b" split at commas gives "a", ""
// and "b". Callers can thus check the number of fields even when some are empty.
std::vector<std::string_view> split_fields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, found - start));
    start = found + 1;
  }
}

namespace {

// The sign is taken off first and the rest must be digits, so "+-5" is refused, as is "-5" for an
// unsigned type. from_chars does not accept a "+", which is why it is dropped.
template <class T>
std::optional<T> read_number(std::string_view text, bool allow_minus) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || (allow_minus && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes the minus itself, so the range check covers the most negative value too.
  std::string_view digits = text;
  // Declared outside the branch because `digits` may point into it until the conversion is done.
  std::string buffer;
  if (negative) {
    buffer.reserve(text.size() + 1);
    buffer.push_back('-');
    buffer.append(text);
    digits = buffer;
  }
  T value{};
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Overflow ends here too: "4294967296" read as 32 bits gives nothing rather than 0.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> read_u32(std::string_view text) { return read_number<std::uint32_t>(text, false); }
std::optional<std::uint64_t> read_u64(std::string_view text) { return read_number<std::uint64_t>(text, false); }
std::optional<std::int64_t> read_i64(std::string_view text) { return read_number<std::int64_t>(text, true); }

}  // namespace velmar::git
