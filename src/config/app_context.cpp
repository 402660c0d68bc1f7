/*
 * Decompresses the embedded page as a trial and discards the bytes, so a missing or corrupt page
 * stops the context from being built.
 */
#include "config/app_context.hpp"

#include "config/app_config.hpp"

#include <stdexcept>

namespace velmar::config {

AppContext build_app_context() {
  const AssetEntry* page = find_asset("/index.html");
  if (page == nullptr || !unpack_asset(*page)) throw std::runtime_error("the embedded interface has no index.html");
  return AppContext{content_security_policy(), asset_entries().size()};
}

}  // namespace velmar::config
