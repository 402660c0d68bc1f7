/*
 * Runs the same edit-cache purge at start as handle_exit runs at exit.
 */
#include "app/start_hook.hpp"

#include "edit/edit_sessions.hpp"
#include "platform/folders.hpp"

namespace velmar::app {

void handle_start() { edit::purge_edit_cache(platform::cache_dir()); }

}  // namespace velmar::app
