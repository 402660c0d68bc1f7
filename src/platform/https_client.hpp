#pragma once
// The one HTTPS client: libcurl with certificate verification, https only, bounded waits and bodies. Calls block;
// run them on the blocking pool.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::platform {

struct HttpsLimits {
  std::chrono::milliseconds connect{15'000};
  // No byte received for this long ends the request (whole seconds, at least one).
  std::chrono::seconds stall{30};
  // The whole request; zero for no limit beyond the stall limit.
  std::chrono::milliseconds total{0};
  std::uint64_t max_body = 1u << 20;
  // Redirects are followed only when asked, and then only to https.
  bool follow_redirects = false;
};

struct HttpsRequest {
  std::string url;
  std::string method = "GET";
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

class HttpsError : public std::runtime_error {
 public:
  enum class Kind {
    NotHttps,     // the address is not https
    Unreachable,  // name, connection, TLS or certificate failure
    TimedOut,     // connect, stall or total limit
    TooLarge,     // the body passed max_body
    Truncated,    // the body ended before its announced length
    Stopped,      // a handler stopped the transfer
    Other,
  };
  HttpsError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct HttpsStream {
  // Once the status is known, before any body byte; the length when the server announced one. A text answer
  // stops the transfer with that text (HttpsError::Stopped).
  std::function<std::optional<std::string>(long status, std::optional<std::uint64_t> length)> on_start;
  // Each piece of the body in order; a text answer stops the transfer with that text.
  std::function<std::optional<std::string>(std::string_view bytes)> on_body;
};

bool is_https_url(std::string_view url);

// Streams the answer's body to the handlers; returns the status.
long https_stream(const HttpsRequest& request, const HttpsLimits& limits, const HttpsStream& stream);
// The whole answer, its body at most limits.max_body bytes.
HttpsResponse https_fetch(const HttpsRequest& request, const HttpsLimits& limits);

}  // namespace velmar::platform
