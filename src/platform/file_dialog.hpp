#pragma once
#include "runtime/json_read.hpp"

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::platform {

// The native open dialog: {directory, multiple, title, defaultPath, filters};
// answers a path, a list of paths (multiple) or null when cancelled. Each
// filter is {name, extensions: ["json", …]}.
void open_file_dialog(GtkWindow* parent, const Json& options, std::function<void(Json)> done);

struct DialogFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// The options' filters as GTK patterns, letter case ignored ("json" gives
// "*.[jJ][sS][oO][nN]"); extensions other than letters and digits are left
// out, and so is a filter left with none.
std::vector<DialogFilter> dialog_filters(const Json& options);

// Under --automation only, the dialog may answer from VELMAR_TEST_OPEN_DIALOG,
// a JSON list of paths taken one per dialog ("" answers as a cancel, and so
// does every dialog once the list is used up), so the end-to-end tests can
// drive what a user picks.
void allow_test_dialog_answers_from_environment(bool allowed);

// The list's text read; nothing when it is not a JSON list of texts.
std::optional<std::deque<std::string>> parse_dialog_answers(std::string_view text);

}  // namespace velmar::platform
