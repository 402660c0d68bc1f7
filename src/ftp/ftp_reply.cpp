/*
 * Turns the lines of an FTP reply into one FtpReply and takes values out of its text.
 * ReplyReader::add_line collects lines until it answers done; take then hands the reply over and
 * readies the reader for the next one. The functions that look for a port, path, feature, size or
 * time work on that finished text, which still begins with the code. A missing port or path throws
 * an FtpError, while a missing size, feature or time gives nothing, false or 0.
 */
#include "ftp/ftp_reply.hpp"

#include "text/text_codec.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace velmar::ftp {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The code of a line that opens or closes a reply: three digits then a blank, a dash or nothing.
std::optional<int> line_code(std::string_view line, char& mark) {
  if (line.size() < 3 || !is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2])) return std::nullopt;
  // A line of just three digits counts as a closing one; a fourth digit, as in "2200", makes the
  // line no code at all.
  mark = line.size() == 3 ? ' ' : line[3];
  if (mark != ' ' && mark != '-') return std::nullopt;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

std::string describe_unexpected(const FtpReply& reply) {
  const bool readable = text::to_utf8_lossy(reply.text) == reply.text;
  return fmt::format("Invalid response: [{}] {}", reply.code, readable ? std::string_view(reply.text) : "");
}

FtpError unexpected_reply(const FtpReply& reply) { return FtpError(describe_unexpected(reply)); }
FtpError connection_error(std::string_view detail) { return FtpError(fmt::format("Connection error: {}", detail)); }
FtpError secure_error(std::string_view detail) { return FtpError(fmt::format("Secure error: {}", detail)); }
FtpError invalid_syntax() { return FtpError("Response contains an invalid syntax"); }
FtpError invalid_address(std::string_view detail) { return FtpError(fmt::format("Invalid address: {}", detail)); }

ReplyReader::Step ReplyReader::add_line(std::string_view line) {
  // With the CR left on, a bare "220" would show it as its mark and be refused.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  char mark = 0;
  std::optional<int> code = line_code(line, mark);
  if (!started_) {
    if (!code) throw invalid_syntax();
    started_ = true;
    reply_.code = *code;
    reply_.text.assign(line);
  } else {
    // Measured before the append, so the stored text never grows past the limit; the 1 is the LF
    // that joins the lines.
    if (reply_.text.size() + 1 + line.size() > kMaxReplyBytes) throw invalid_syntax();
    reply_.text += '\n';
    reply_.text.append(line);
    // Lines inside a multi-line reply may say anything; only "CODE " (or "CODE" alone) ends it.
    if (!(code && *code == reply_.code && mark == ' ')) return Step::more;
    mark = ' ';
  }
  // Matters for a first line that is too long by itself: later lines were measured above.
  if (reply_.text.size() > kMaxReplyBytes) throw invalid_syntax();
  // "230-Hello" waits for more lines, "230 Hello" is complete at once.
  return mark == '-' ? Step::more : Step::done;
}

FtpReply ReplyReader::take() {
  FtpReply reply = std::move(reply_);
  while (!reply.text.empty() && is_blank(reply.text.back())) reply.text.pop_back();
  // A moved-from string has no promised content, so the member is set afresh before the next
  // reply.
  reply_ = {};
  started_ = false;
  return reply;
}

std::uint16_t passive_port(const FtpReply& reply) {
  // Six numbers separated by commas, wherever they stand in the text.
  const std::string& text = reply.text;
  // Starts past the code and its mark, so the digits of "227" are not tried as the first number.
  std::size_t at = text.size() > 4 ? 4 : text.size();
  for (; at < text.size(); ++at) {
    if (!is_digit(text[at])) continue;
    std::array<unsigned, 6> numbers{};
    std::size_t position = at;
    bool complete = true;
    for (std::size_t index = 0; index < numbers.size(); ++index) {
      std::size_t digits = 0;
      unsigned value = 0;
      // Four digits at most keep the value far from overflow. A number of four digits goes on to
      // the range check below, while a fifth digit means this is no group of six.
      while (position < text.size() && is_digit(text[position]) && digits < 4) {
        value = value * 10 + static_cast<unsigned>(text[position] - '0');
        ++position;
        ++digits;
      }
      if (digits == 0 || (position < text.size() && is_digit(text[position]))) {
        complete = false;
        break;
      }
      numbers[index] = value;
      if (index + 1 < numbers.size()) {
        if (position >= text.size() || text[position] != ',') {
          complete = false;
          break;
        }
        ++position;
      }
    }
    // Goes to the last digit of the failed number, so the loop's own step leaves it; otherwise the
    // "27" of a "227" would be tried next.
    if (!complete) {
      while (at + 1 < text.size() && is_digit(text[at + 1])) ++at;
      continue;
    }
    for (unsigned number : numbers) {
      if (number > 255) throw invalid_address(text);
    }
    // High byte first: "4,1" gives 4 * 256 + 1 = 1025. With both at most 255 the result is at most
    // 65535, so the cast below loses nothing.
    const unsigned port = numbers[4] * 256 + numbers[5];
    if (port == 0) throw invalid_address(text);
    return static_cast<std::uint16_t>(port);
  }
  throw invalid_syntax();
}

std::string quoted_path(const FtpReply& reply) {
  const std::size_t first = reply.text.find('"');
  const std::size_t last = reply.text.rfind('"');
  // A lone quote is found by both searches and is refused, but an empty pair of quotes gives an
  // empty path.
  if (first == std::string::npos || last == first) throw unexpected_reply(reply);
  return reply.text.substr(first + 1, last - first - 1);
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first: January of year 0 becomes
  // year -1 and belongs to era -1, not 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// The month must be 1 to 12, since it indexes the table.
unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::uint64_t> size_of_reply(const FtpReply& reply) {
  if (reply.code != 213) return std::nullopt;
  std::string_view text = reply.text;
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  std::size_t start = text.size();
  while (start > 0 && is_digit(text[start - 1])) --start;
  // The number stands alone after white space: "213 12" gives 12, "213" alone gives nothing.
  if (start == text.size() || start == 0 || !is_blank(text[start - 1])) return std::nullopt;
  std::uint64_t size = 0;
  for (char c : text.substr(start)) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because unsigned overflow would wrap silently. After
    // 1844674407370955161 a digit 5 still fits, and a 6 is refused.
    if (size > (UINT64_MAX - digit) / 10) return std::nullopt;
    size = size * 10 + digit;
  }
  return size;
}

bool offers_feature(const FtpReply& reply, std::string_view name) {
  if (reply.code != 211 || name.empty()) return false;
  std::string_view rest = reply.text;
  // The first line is the reply's own ("211-Features:"); the last, when there are several, its end ("211 End").
  for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    rest.remove_prefix(end + 1);
    std::string_view line = rest.substr(0, rest.find('\n'));
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    // Only the whole first word counts: "REST STREAM" matches "REST" but not "RES".
    const std::string_view word = line.substr(0, std::min(line.find(' '), line.size()));
    const bool same = word.size() == name.size() &&
                      std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) {
                        // The casts are needed because toupper is undefined for negative char
                        // values.
                        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
                      });
    if (same) return true;
  }
  return false;
}

std::uint64_t mtime_of_reply(const FtpReply& reply) {
  if (reply.code != 213) return 0;
  const std::string_view text = reply.text;
  std::size_t at = 0;
  while (at < text.size()) {
    // A word starts at the front of the text or after a blank, so digits inside something like
    // "x2024" are passed over.
    if (!is_digit(text[at]) || (at > 0 && !is_blank(text[at - 1]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    const bool word_ends = end == text.size() || is_blank(text[end]) || text[end] == '.';
    // The reply's own "213" is skipped here, being three digits long.
    if (end - at != 14 || !word_ends) {
      at = end;
      continue;
    }
    auto number = [&](std::size_t from, std::size_t count) {
      unsigned value = 0;
      for (std::size_t i = from; i < from + count; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
      return value;
    };
    const std::int64_t year = number(at, 4);
    const unsigned month = number(at + 4, 2);
    const unsigned day = number(at + 6, 2);
    const unsigned hour = number(at + 8, 2);
    const unsigned minute = number(at + 10, 2);
    const unsigned second = number(at + 12, 2);
    // The month is checked before days_in_month uses it. A fourteen-digit word with an impossible
    // date ends the search; later words are not tried.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return 0;
    if (hour > 23 || minute > 59 || second > 59) return 0;
    const std::int64_t seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // A negative count cast to unsigned would become a huge time far in the future.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
  }
  return 0;
}

}  // namespace velmar::ftp
