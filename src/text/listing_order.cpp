#include "text/listing_order.hpp"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <string>

namespace velmar::text {

std::string lower_case(std::string_view text) {
  // The root locale: no language-specific rules, but the final-sigma context holds.
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

bool name_less_ignoring_case(std::string_view a, std::string_view b) { return bytes_less(lower_case(a), lower_case(b)); }

}  // namespace velmar::text
