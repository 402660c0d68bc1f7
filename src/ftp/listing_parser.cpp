/*
 * Turns the raw text of a directory listing into entries that carry a kind, size, mode, time and
 * name. ListingReader holds the state between pieces: it joins lines cut by the network, counts
 * bytes and entries against the limits, and passes each full line to listing_entry. That function
 * tries three line parsers, which eat a string_view from the front with small helpers and yield
 * either a complete entry or nothing. Dates go through timestamp, which refuses impossible ones,
 * and names go through the text codec last. Call add for the pieces in order, then finish once.
 */
#include "ftp/listing_parser.hpp"

#include "text/listing_order.hpp"
#include "text/text_codec.hpp"

#include <array>
#include <cctype>
#include <limits>
#include <utility>

namespace velmar::ftp {

namespace {

// Compared with >=, so a date exactly 180 days ahead (15,552,000 seconds) still keeps the current
// year.
constexpr std::int64_t kFarAhead = 15'552'001;  // more than 180 days, in seconds

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one run of characters that satisfy `accept`, at least one.
template <class Accept>
std::optional<std::string_view> take_run(std::string_view& rest, Accept accept) {
  // On success the run is cut off the front of `rest`; with no match `rest` is left as it was, so
  // a caller may treat the run as optional. The result is a view into the caller's buffer and
  // lives no longer than it.
  std::size_t count = 0;
  while (count < rest.size() && accept(rest[count])) ++count;
  if (count == 0) return std::nullopt;
  std::string_view run = rest.substr(0, count);
  rest.remove_prefix(count);
  return run;
}

bool skip_spaces(std::string_view& rest) { return take_run(rest, is_space).has_value(); }

std::optional<std::string_view> take_word(std::string_view& rest) {
  return take_run(rest, [](char c) { return c != ' ' && !is_space(c); });
}

// Nothing for an empty text, for a character that is not a digit, or for a value past 64 bits.
std::optional<std::uint64_t> decimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With
    // 1844674407370955161 read so far, a next digit 5 just fits, while a 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day falls at the very end, where it shifts no other month.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0, 31, 61, 92. January
  // is m = 10 and gives 306.
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era is 400 years, always 146097 days; 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
  // that date, era 4 gives 584388 and the day of era is 135080, which sum to 719468, so the result
  // is 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// The UTC year of a time in seconds, by the reverse of days_from_civil. unix_line uses it to date
// lines that give no year.
std::int64_t civil_year(std::int64_t seconds) {
  // Division truncates toward zero, so a negative remainder takes one more day off: second -1
  // belongs to day -1, not day 0.
  std::int64_t days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  // The corrections take out leap days before dividing by 365. Day 1460, the leap day closing the
  // first four years, becomes 1459 and yields year 3, where 1460 / 365 would yield 4.
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned month_index = (5 * day_of_year + 2) / 153;
  const unsigned month = month_index < 10 ? month_index + 3 : month_index - 9;
  // January and February close the March-based year, so they already belong to the next calendar
  // year.
  return static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

bool leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool valid_date(std::int64_t year, unsigned month, unsigned day) {
  static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // The month is checked first, because it indexes the table here.
  const unsigned last = kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  return day <= last;
}

std::optional<std::int64_t> timestamp(std::int64_t year, unsigned month, unsigned day, unsigned hour = 0,
                                      unsigned minute = 0, unsigned second = 0) {
  // Second 60 is let through for leap seconds; it counts as the first second of the next minute.
  if (!valid_date(year, month, day) || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Before 1970 counts as the epoch itself.
std::int64_t not_before_epoch(std::int64_t seconds) { return seconds < 0 ? 0 : seconds; }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for a negative char, which bytes above 127 can
    // be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// An English month name, abbreviated or whole, in any case.
std::optional<unsigned> month_number(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kNames{"january", "february", "march",     "april",
                                                           "may",     "june",     "july",      "august",
                                                           "september", "october", "november", "december"};
  for (unsigned index = 0; index < kNames.size(); ++index) {
    if (same_letters(name, kNames[index]) || same_letters(name, kNames[index].substr(0, 3))) return index + 1;
  }
  return std::nullopt;
}

// The length bounds also keep the cast exact: callers ask for four digits at most, so the value is
// at most 9999.
std::optional<unsigned> small_number(std::string_view digits, std::size_t min_digits, std::size_t max_digits) {
  if (digits.size() < min_digits || digits.size() > max_digits) return std::nullopt;
  auto value = decimal(digits);
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}

// Reads type and permissions, link count, owner, group, size, month, day, time or year, then the
// name. Every column must be there with blanks after it, and the rest of the line, inner blanks
// included, is the name.
std::optional<ListingEntry> unix_line(std::string_view line, std::int64_t now) {
  if (line.size() < 10) return std::nullopt;
  ListingEntry entry;
  switch (line[0]) {
    case 'd': entry.kind = ListingKind::folder; break;
    case 'l': entry.kind = ListingKind::link; break;
    case '-': entry.kind = ListingKind::file; break;
    default: return std::nullopt;
  }
  std::uint32_t mode = 0;
  for (std::size_t index = 0; index < 9; ++index) {
    const char letter = line[1 + index];
    if (std::string_view("-rwxsStT").find(letter) == std::string_view::npos) return std::nullopt;
    // Bits run from 256 (owner read) down to 1 (others execute), so "rwxr-xr-x" gives 0755. A
    // lowercase s or t implies execute and sets the bit; the capitals mean execute is off. The
    // special bits themselves are not kept.
    if (letter != '-' && letter != 'S' && letter != 'T') mode |= 256u >> index;
  }
  std::string_view rest = line.substr(10);
  if (!skip_spaces(rest)) return std::nullopt;
  auto links = take_run(rest, is_digit);
  if (!links || !skip_spaces(rest)) return std::nullopt;
  if (!take_word(rest) || !skip_spaces(rest)) return std::nullopt;  // owner
  if (!take_word(rest) || !skip_spaces(rest)) return std::nullopt;  // group
  auto size_digits = take_run(rest, is_digit);
  if (!size_digits || !skip_spaces(rest)) return std::nullopt;
  auto size = decimal(*size_digits);
  auto month_word = take_word(rest);
  if (!size || !month_word || !skip_spaces(rest)) return std::nullopt;
  auto day_digits = take_run(rest, is_digit);
  if (!day_digits || !skip_spaces(rest)) return std::nullopt;
  auto when = take_run(rest, [](char c) { return is_digit(c) || c == ':'; });
  if (!when || !skip_spaces(rest) || rest.empty()) return std::nullopt;
  std::string_view name = rest;
  if (name.find('\n') != std::string_view::npos || name.find('\r') != std::string_view::npos) return std::nullopt;

  auto month = month_number(*month_word);
  auto day = small_number(*day_digits, 1, 2);
  if (!month || !day) return std::nullopt;
  std::optional<std::int64_t> mtime;
  const std::size_t colon = when->find(':');
  // A column without a colon is a four-digit year, and the time is then midnight; with a colon it
  // is a time of day and the year must be worked out.
  if (colon == std::string_view::npos) {
    auto year = small_number(*when, 4, 4);
    if (!year) return std::nullopt;
    mtime = timestamp(*year, *month, *day);
  } else {
    auto hour = small_number(when->substr(0, colon), 1, 2);
    auto minute = small_number(when->substr(colon + 1), 1, 2);
    if (!hour || !minute) return std::nullopt;
    const std::int64_t year = civil_year(now);
    mtime = timestamp(year, *month, *day, *hour, *minute);
    // A recent line gives no year, so one that would land far in the future is taken from last
    // year. With now at 10 January 2024, "Dec 31 23:00" is first read as December 2024, almost a
    // year ahead, and becomes December 2023.
    if (mtime && *mtime - now >= kFarAhead) mtime = timestamp(year - 1, *month, *day, *hour, *minute);
  }
  if (!mtime) return std::nullopt;

  // Links show "name -> target", and the entry keeps the part before the first arrow. Other kinds
  // keep the text whole, since an arrow can be part of a real name.
  if (entry.kind == ListingKind::link) {
    const std::size_t arrow = name.find(" -> ");
    if (arrow != std::string_view::npos) name = name.substr(0, arrow);
  }
  entry.info.name.assign(name);
  entry.info.is_dir = entry.kind == ListingKind::folder;
  entry.info.size = *size;
  entry.info.mode = mode;
  entry.info.mtime = not_before_epoch(*mtime);
  return entry;
}

std::optional<ListingEntry> dos_line(std::string_view line) {
  // MM-DD-YY, blanks, HH:MM, optional blanks, AM or PM.
  if (line.size() < 8) return std::nullopt;
  // Reads exactly two digits at a position, or nothing when the text is too short, so the offsets
  // below need no length checks of their own.
  auto two = [](std::string_view text, std::size_t at) -> std::optional<unsigned> {
    if (at + 2 > text.size() || !is_digit(text[at]) || !is_digit(text[at + 1])) return std::nullopt;
    return static_cast<unsigned>((text[at] - '0') * 10 + (text[at + 1] - '0'));
  };
  auto month = two(line, 0);
  auto day = two(line, 3);
  auto year = two(line, 6);
  if (!month || !day || !year || line[2] != '-' || line[5] != '-') return std::nullopt;
  std::string_view rest = line.substr(8);
  if (!skip_spaces(rest)) return std::nullopt;
  auto hour = two(rest, 0);
  auto minute = two(rest, 3);
  // A minute read at offset 3 proves that `rest` has at least five characters, which covers
  // rest[2] and the cut below.
  if (!hour || !minute || rest[2] != ':') return std::nullopt;
  rest.remove_prefix(5);
  skip_spaces(rest);
  if (rest.size() < 2 || (rest[0] != 'A' && rest[0] != 'P') || rest[1] != 'M') return std::nullopt;
  const bool afternoon = rest[0] == 'P';
  rest.remove_prefix(2);
  if (!skip_spaces(rest)) return std::nullopt;
  ListingEntry entry;
  if (rest.substr(0, 5) == "<DIR>") {
    entry.kind = ListingKind::folder;
    rest.remove_prefix(5);
    // Digits or commas stuck to the marker are dropped; a folder's size is not read.
    take_run(rest, [](char c) { return is_digit(c) || c == ','; });
  } else {
    auto column = take_run(rest, [](char c) { return is_digit(c) || c == ','; });
    if (!column) return std::nullopt;
    std::string digits;
    // Thousands separators are removed, so "1,234,567" becomes 1234567. A column of commas alone
    // leaves no digits, and decimal then refuses the line.
    for (char c : *column) {
      if (c != ',') digits += c;
    }
    auto size = decimal(digits);
    if (!size) return std::nullopt;
    entry.info.size = *size;
  }
  if (!skip_spaces(rest) || rest.empty()) return std::nullopt;
  if (rest.find('\n') != std::string_view::npos || rest.find('\r') != std::string_view::npos) return std::nullopt;
  if (*hour < 1 || *hour > 12) return std::nullopt;
  // On the 12-hour clock 12 stands for 0: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
  const unsigned hour24 = (*hour % 12) + (afternoon ? 12 : 0);
  // Two-digit years pivot at 70: 69 is 2069 and 70 is 1970.
  const std::int64_t full_year = *year < 70 ? 2000 + *year : 1900 + *year;
  auto mtime = timestamp(full_year, *month, *day, hour24, *minute);
  if (!mtime) return std::nullopt;
  entry.info.name.assign(rest);
  entry.info.is_dir = entry.kind == ListingKind::folder;
  // This form carries no permissions, so every entry gets full ones.
  entry.info.mode = 0777;
  entry.info.mtime = not_before_epoch(*mtime);
  return entry;
}

// "YYYYMMDDHHMMSS" with an optional fraction.
std::optional<std::int64_t> fact_time(std::string_view value) {
  if (value.size() < 14) return std::nullopt;
  for (std::size_t i = 0; i < 14; ++i) {
    if (!is_digit(value[i])) return std::nullopt;
  }
  std::string_view fraction = value.substr(14);
  if (!fraction.empty()) {
    if (fraction[0] != '.') return std::nullopt;
    for (char c : fraction.substr(1)) {
      if (!is_digit(c)) return std::nullopt;
    }
  }
  // Dereferencing decimal's result is sound because the first 14 characters were checked to be
  // digits. The fraction is checked but not used.
  auto field = [&](std::size_t at, std::size_t length) { return static_cast<unsigned>(*decimal(value.substr(at, length))); };
  return timestamp(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2));
}

std::optional<ListingEntry> fact_line(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  std::string_view facts = line.substr(0, blank);
  // The name starts right after the first blank, so any further blanks belong to it.
  std::string_view name = line.substr(blank + 1);
  // The closing ';' is what lets the loop below find a separator on each pass; without it `end`
  // could be npos.
  if (name.empty() || facts.back() != ';') return std::nullopt;
  ListingEntry entry;
  entry.info.mode = 0;
  entry.info.mtime = 0;
  while (!facts.empty()) {
    const std::size_t end = facts.find(';');
    std::string_view fact = facts.substr(0, end);
    facts.remove_prefix(end + 1);
    const std::size_t equals = fact.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    std::string_view key = fact.substr(0, equals);
    std::string_view value = fact.substr(equals + 1);
    if (same_letters(key, "type")) {
      if (same_letters(value, "dir") || same_letters(value, "cdir") || same_letters(value, "pdir")) {
        // Entries for the listed folder itself and its parent count as folders here; listing_entry
        // judges their names afterwards.
        entry.kind = ListingKind::folder;
      } else if (same_letters(value, "file")) {
        entry.kind = ListingKind::file;
      } else if (same_letters(value, "link")) {
        entry.kind = ListingKind::link;
      } else {
        return std::nullopt;
      }
    } else if (same_letters(key, "size")) {
      // An unreadable size, mode or time falls back to 0 and the entry is kept, whereas an unknown
      // type or a fact without a key drops the line. Unknown keys are ignored.
      entry.info.size = decimal(value).value_or(0);
    } else if (same_letters(key, "unix.mode")) {
      const bool octal = (value.size() == 3 || value.size() == 4) &&
                         value.find_first_not_of("01234567") == std::string_view::npos;
      std::uint32_t mode = 0;
      if (octal) {
        // Only the last three octal digits count, so "0755" and "755" both give 0755.
        for (char c : value.substr(value.size() - 3)) mode = mode * 8 + static_cast<std::uint32_t>(c - '0');
      }
      entry.info.mode = mode;
    } else if (same_letters(key, "modify")) {
      entry.info.mtime = not_before_epoch(fact_time(value).value_or(0));
    }
  }
  entry.info.name.assign(name);
  entry.info.is_dir = entry.kind == ListingKind::folder;
  return entry;
}

}  // namespace

std::optional<ListingEntry> listing_entry(std::string_view line, std::int64_t now) {
  std::optional<ListingEntry> entry = unix_line(line, now);
  if (!entry) entry = dos_line(line);
  if (!entry) entry = fact_line(line);
  if (!entry) return std::nullopt;
  // The forms fill `info.name` with the name's bytes; the page gets them through the codec.
  std::optional<std::string> shown = text::name_for_page(entry->info.name);
  if (!shown || !text::is_plain_entry_name(*shown)) return std::nullopt;
  // Swaps the page's name in and keeps the server's bytes in name_bytes, which commands must send
  // back. `shown` is moved from here, so its check has to come before.
  entry->name_bytes = std::exchange(entry->info.name, std::move(*shown));
  return entry;
}

std::optional<text::EntryInfo> entry_from_listing_line(std::string_view line, std::int64_t now) {
  auto entry = listing_entry(line, now);
  if (!entry) return std::nullopt;
  return std::move(entry->info);
}

void ListingReader::add(std::string_view piece) {
  // Counts every byte received, line ends and unreadable lines included, and does so before
  // parsing, so a piece that passes the limit adds no entries.
  bytes_ += piece.size();
  if (bytes_ > limits_.bytes) throw FtpError("Limit exceeded: " + text::listing_cap_text(limits_.entries, limits_.bytes));
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      pending_.append(piece);
      return;
    }
    // A line lying whole in one piece is read in place; only a line cut between pieces is copied.
    // "ab" then "c\nd\n" gives "abc" through pending_ and "d" directly.
    if (pending_.empty()) {
      add_line(piece.substr(0, end));
    } else {
      pending_.append(piece.substr(0, end));
      // add_line reads a view of pending_, so clearing must wait until it returns.
      add_line(pending_);
      pending_.clear();
    }
    piece.remove_prefix(end + 1);
  }
}

void ListingReader::add_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  auto entry = listing_entry(line, now_);
  // Lines that no form reads, such as "total 12", are skipped without an error and do not count as
  // entries.
  if (!entry) return;
  // Checked before the push, so exactly limits_.entries entries are accepted and the next one
  // throws.
  if (entries_.size() >= limits_.entries) {
    throw FtpError("Limit exceeded: " + text::listing_cap_text(limits_.entries, limits_.bytes));
  }
  entries_.push_back(std::move(*entry));
}

std::vector<ListingEntry> ListingReader::finish() {
  if (!pending_.empty()) {
    std::string last = std::move(pending_);
    pending_.clear();
    add_line(last);
  }
  // Moves the entries out of the reader, so a second call would not return them again.
  return std::move(entries_);
}

std::vector<ListingEntry> listing_entries(std::string_view data, std::int64_t now, ListingLimits limits) {
  ListingReader reader(now, limits);
  reader.add(data);
  return reader.finish();
}

std::vector<text::EntryInfo> sorted_listing(std::vector<ListingEntry> entries) {
  std::vector<text::EntryInfo> infos;
  infos.reserve(entries.size());
  // Only `info` goes on; name_bytes and kind are dropped, so callers that send names back to the
  // server need the ListingEntry form.
  for (ListingEntry& entry : entries) infos.push_back(std::move(entry.info));
  text::sort_entries_dirs_first(infos);
  return infos;
}

std::vector<text::EntryInfo> entries_from_listing(std::string_view data, std::int64_t now) {
  return sorted_listing(listing_entries(data, now));
}

}  // namespace velmar::ftp
