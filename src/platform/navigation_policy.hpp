#pragma once
#include <webkit2/webkit2.h>

#include <string_view>

namespace velmar::platform {

// Keeps a view on velmar://localhost: other navigations are refused; links
// that ask for a new window with http, https, mailto or tel go to the
// desktop's opener; views created by the page are refused.
void install_navigation_policy(WebKitWebView* view);

bool opens_externally(std::string_view uri);

}  // namespace velmar::platform
