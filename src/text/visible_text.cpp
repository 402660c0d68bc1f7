/*
 * Walks the text by code point with ICU and copies it through, except that format characters are
 * written out as their code point.
 */
#include "text/visible_text.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velmar::text {

std::string with_invisibles_escaped(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  const auto length = static_cast<std::int32_t>(utf8.size());
  std::int32_t at = 0;
  while (at < length) {
    std::int32_t start = at;
    UChar32 c;
    U8_NEXT(utf8.data(), at, length, c);
    // U8_NEXT has already moved `at` past the sequence and gives a negative value for an
    // ill-formed one, which is copied as it stands. U+00AD becomes "<U+00AD>", padded to four
    // digits.
    if (c >= 0 && u_charType(c) == U_FORMAT_CHAR) {
      shown += fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(c));
    } else {
      shown.append(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    }
  }
  return shown;
}

}  // namespace velmar::text
