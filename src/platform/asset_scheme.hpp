#pragma once
#include <webkit2/webkit2.h>

namespace velmar::platform {

// Serves velmar://localhost/ from the compiled asset table, with the content
// security policy on every HTML answer; the scheme is secure and CORS-enabled.
void register_asset_scheme(WebKitWebContext* context);

// WebKitGTK's media player loads only from a fixed list of schemes, widened by an
// environment variable its web processes read: call before any thread starts.
void allow_media_from_asset_scheme();

}  // namespace velmar::platform
