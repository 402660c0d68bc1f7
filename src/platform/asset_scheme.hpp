#pragma once
#include <webkit2/webkit2.h>

namespace velmar::platform {

// Serves velmar://localhost/ from the compiled asset table, with the content
// security policy on every HTML answer; the scheme is secure and CORS-enabled.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace velmar::platform
