#pragma once
#include <string>

namespace velmar::config {

// What the host needs from the compiled-in configuration, checked once at start.
struct AppContext {
  std::string content_security_policy;
  std::size_t asset_count = 0;
};

// Throws when the embedded interface is missing its page.
AppContext build_app_context();

}  // namespace velmar::config
