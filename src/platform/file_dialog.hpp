#pragma once
#include "runtime/json_read.hpp"

#include <gtk/gtk.h>

#include <functional>

namespace velmar::platform {

// The native open dialog: {directory, multiple, title, defaultPath}; answers
// a path, a list of paths (multiple) or null when cancelled.
void open_file_dialog(GtkWindow* parent, const Json& options, std::function<void(Json)> done);

}  // namespace velmar::platform
