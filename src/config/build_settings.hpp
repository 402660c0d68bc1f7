#pragma once
// Deployment settings chosen when the program is built (CMake cache variables), never written in the source:
// the release feed and its signing key, the problem-report endpoint and key, the support address, the author's page.
#include <string>

namespace velmar::config {

struct BuildSettings {
  std::string updater_endpoint;
  std::string updater_public_key;  // minisign public key file, whole, in base64
  std::string report_endpoint;
  std::string report_key;
  std::string support_address;
  std::string author_url;  // empty: the about tab shows no link
};

// Under --automation only, the VELMAR_TEST_* variables of the same names replace them, so the tests can point
// the program at their own servers. Call before the first build_settings().
void allow_build_settings_from_environment(bool automation);
const BuildSettings& build_settings();

}  // namespace velmar::config
