/*
 * Builds the deployment settings from compiled-in values, overlaid from the environment when that
 * was allowed, and freezes them at the first request. The permission flag is read only during that
 * build, so setting it later changes nothing.
 */
#include "config/build_settings.hpp"

#include <atomic>
#include <cstdlib>

namespace velmar::config {
namespace {

std::atomic<bool> environment_allowed{false};

void take_from_environment(std::string& value, const char* name) {
  // An unset variable keeps the compiled value; one set to an empty string replaces it with an
  // empty one.
  if (const char* given = std::getenv(name)) value = given;
}

BuildSettings make_settings() {
  BuildSettings settings{VELMAR_UPDATER_ENDPOINT, VELMAR_UPDATER_PUBKEY, VELMAR_REPORT_ENDPOINT, VELMAR_REPORT_KEY,
                         VELMAR_SUPPORT_ADDRESS, VELMAR_AUTHOR_URL};
  if (environment_allowed.load()) {
    take_from_environment(settings.updater_endpoint, "VELMAR_TEST_UPDATER_ENDPOINT");
    take_from_environment(settings.updater_public_key, "VELMAR_TEST_UPDATER_PUBKEY");
    take_from_environment(settings.report_endpoint, "VELMAR_TEST_REPORT_ENDPOINT");
    take_from_environment(settings.report_key, "VELMAR_TEST_REPORT_KEY");
    take_from_environment(settings.support_address, "VELMAR_TEST_SUPPORT_ADDRESS");
    take_from_environment(settings.author_url, "VELMAR_TEST_AUTHOR_URL");
  }
  return settings;
}

}  // namespace

void allow_build_settings_from_environment(bool automation) { environment_allowed.store(automation); }

const BuildSettings& build_settings() {
  // Initialised once even when threads race here, and constant from then on, so the reference can
  // be kept.
  static const BuildSettings settings = make_settings();
  return settings;
}

}  // namespace velmar::config
