#pragma once
// Coded error texts: "VELMAR_ERR:" and a lower-case code, then, when there is
// a detail, one U+001F and the detail. The page shows its own label. The
// code "permission_denied" wraps a whole text, coded or not, as its detail.
#include <string>
#include <string_view>

namespace velmar::runtime {

inline constexpr std::string_view kCodedErrorPrefix = "VELMAR_ERR:";
inline constexpr std::string_view kCodedErrorSeparator = "\x1f";

inline std::string coded_error(std::string_view code) {
  std::string text(kCodedErrorPrefix);
  text += code;
  return text;
}

inline std::string coded_error(std::string_view code, std::string_view detail) {
  std::string text = coded_error(code);
  text += kCodedErrorSeparator;
  text += detail;
  return text;
}

inline std::string key_unreadable_error(std::string detail) { return coded_error("key_unreadable", detail); }

}  // namespace velmar::runtime
