#pragma once
// What a text save answers the page: null when the file was replaced as planned, or the one thing the user should
// know about how it was saved, for the page to show beside its success.
#include <nlohmann/json.hpp>

#include <string_view>

namespace velmar::text {

// The file was overwritten where it stands (its folder takes no new file): a cut during the save damages it.
inline constexpr std::string_view kSavedInPlace = "in_place";
// The file was replaced but the server would not give it back its mode.
inline constexpr std::string_view kModeNotKept = "mode_not_kept";

// {"notice": one of the codes above, "detail": the server's words}.
inline nlohmann::ordered_json save_notice_json(std::string_view notice, std::string_view detail) {
  nlohmann::ordered_json answer;
  answer["notice"] = notice;
  answer["detail"] = detail;
  return answer;
}

}  // namespace velmar::text
