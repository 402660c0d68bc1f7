#pragma once
// The configuration compiled into the program: identity, the first window,
// the content security policy, the permission set, and how a request path of
// the page maps onto the asset table.
#include "config/asset_table.hpp"

#include <string>
#include <string_view>

namespace velmar::config {

inline constexpr std::string_view kProductName = "Velmar";
inline constexpr std::string_view kVersion = VELMAR_VERSION;
inline constexpr std::string_view kIdentifier = "com.quorv.velmar";
inline constexpr std::string_view kDescription =
    "Velmar, le passeur de fichiers : client SFTP, FTPS et FTP privé, avec terminal SSH intégré et pilotage des "
    "scripts du serveur";

inline constexpr std::string_view kScheme = "velmar";
inline constexpr std::string_view kOrigin = "velmar://localhost";

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kWindowTitle = "Velmar";
inline constexpr std::string_view kWindowPage = "index.html";
inline constexpr int kWindowWidth = 1200;
inline constexpr int kWindowHeight = 800;

// The release policy, with one hash source per script file of the table.
std::string content_security_policy();

// "text/html", "text/javascript", ...; by file extension.
std::string_view mime_type_for(std::string_view path);

// The request path (no query), percent-decoded and without a trailing "/",
// tried as is, with ".html", with "/index.html", then "/index.html".
const AssetEntry* resolve_asset(std::string_view request_path);

// Whether a window label may call the shell operation "plugin:group|operation".
bool window_may_call_plugin(std::string_view label, std::string_view group, std::string_view operation);

// Whether a URI belongs to the page's own origin.
bool is_own_origin(std::string_view uri);

}  // namespace velmar::config
