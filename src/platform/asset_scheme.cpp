/*
 * Answers WebKit's requests for the program's own scheme from assets held in the program. A
 * request passes an origin check, has its path resolved to an entry, and gets the unpacked bytes
 * back as a stream with its headers. Each path through the handler finishes the request exactly
 * once, with an error or with a response.
 */
#include "platform/asset_scheme.hpp"

#include "config/app_config.hpp"

#include <libsoup/soup.h>

#include <string>

namespace velmar::platform {
namespace {

void fail(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  // WebKit does not take over the error, so it is freed here.
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !config::is_own_origin(uri)) {
    fail(request, "asset not found");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  const config::AssetEntry* entry = config::resolve_asset(path ? path : "/");
  if (entry == nullptr) {
    fail(request, "asset not found");
    return;
  }
  auto bytes = config::unpack_asset(*entry);
  if (!bytes) {
    fail(request, "asset is corrupt");
    return;
  }
  // The stream may be read after this function returns, so the bytes move to a heap string that
  // the GBytes owns. The callback deletes it when the last reference goes.
  auto* owned = new std::string(std::move(*bytes));
  GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            +[](gpointer text) { delete static_cast<std::string*>(text); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  std::string mime(config::mime_type_for(entry->key));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (mime == "text/html") {
    soup_message_headers_append(headers, "Content-Security-Policy", config::content_security_policy().c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop our own references only; the request keeps the response, the response the stream,
  // and the stream the bytes.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
  std::string scheme(config::kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure spares the scheme mixed-content warnings; CORS-enabled lets pages address cross-origin
  // requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velmar::platform
