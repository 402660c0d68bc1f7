/*
 * Performs one blocking HTTPS request per call through libcurl and reports failures as HttpsError.
 * https_stream checks the address, sets up the handle and keeps a Transfer on its stack; libcurl
 * then calls write_body for the pieces of the body, which passes them to the caller's handlers.
 * Callbacks must not throw through libcurl, so they record the reason in Transfer::stop and abort,
 * and https_stream throws it once the transfer has returned. https_fetch is the same path with a
 * handler that gathers the body.
 */
#include "platform/https_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace velmar::platform {
namespace {

// curl_global_init is not thread-safe in every libcurl build, so concurrent first requests wait
// here until one of them has run it.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared between https_stream and the write callback. The pointers are borrowed and must
// stay valid until curl_easy_perform returns. A set stop means the transfer is to be abandoned,
// and length stays empty when the server announced none.
struct Transfer {
  const HttpsLimits* limits;
  const HttpsStream* stream;
  CURL* handle;
  bool started = false;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> length;
  std::optional<HttpsError> stop;
};

// Called for each body piece and once more after the transfer, yet on_start runs a single time
// because the flag is set before anything else.
void start_once(Transfer& transfer) {
  if (transfer.started) return;
  transfer.started = true;
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  // libcurl reports -1 for an unknown length, which must not be cast to a huge unsigned number.
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0) transfer.length = static_cast<std::uint64_t>(length);
  if (transfer.stream->on_start) {
    // Nothing may unwind through libcurl: a handler's exception stops the transfer with its text.
    try {
      if (auto refusal = transfer.stream->on_start(status, transfer.length))
        transfer.stop.emplace(HttpsError::Kind::Stopped, *refusal);
    } catch (const std::exception& error) {
      transfer.stop.emplace(HttpsError::Kind::Stopped, error.what());
    }
  }
  // After the handler: it may want the status of an answer too large to read.
  if (!transfer.stop && transfer.length && *transfer.length > transfer.limits->max_body)
    transfer.stop.emplace(HttpsError::Kind::TooLarge,
                          fmt::format("réponse trop grande : {} octets annoncés, {} au plus", *transfer.length,
                                      transfer.limits->max_body));
}

// libcurl takes any return value other than the byte count as a failure and ends the transfer, so
// each refusal sets stop first and then returns the error value.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  start_once(transfer);
  if (transfer.stop) return CURL_WRITEFUNC_ERROR;
  // The announced length may be absent, so the running total is checked as well. With the default
  // limit of 1048576 and 1048000 bytes received, a piece of 1000 is refused whole; reaching the
  // limit exactly is allowed.
  if (transfer.received + bytes > transfer.limits->max_body) {
    transfer.stop.emplace(HttpsError::Kind::TooLarge,
                          fmt::format("réponse trop grande : plus de {} octets", transfer.limits->max_body));
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.received += bytes;
  if (transfer.stream->on_body) {
    try {
      if (auto refusal = transfer.stream->on_body(std::string_view(data, bytes)))
        transfer.stop.emplace(HttpsError::Kind::Stopped, *refusal);
    } catch (const std::exception& error) {
      transfer.stop.emplace(HttpsError::Kind::Stopped, error.what());
    }
    if (transfer.stop) return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// Sees only failures of libcurl itself, since https_stream throws a recorded stop before asking.
HttpsError::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpsError::Kind::TimedOut;
    case CURLE_PARTIAL_FILE:
      return HttpsError::Kind::Truncated;
    // The request's own address was checked beforehand, so this arises from a redirect to another
    // scheme.
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpsError::Kind::NotHttps;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return HttpsError::Kind::Unreachable;
    default:
      return HttpsError::Kind::Other;
  }
}

std::string_view kind_text(HttpsError::Kind kind) {
  switch (kind) {
    case HttpsError::Kind::NotHttps:
      return "adresse refusée, https seulement";
    case HttpsError::Kind::Unreachable:
      return "serveur injoignable";
    case HttpsError::Kind::TimedOut:
      return "délai dépassé";
    case HttpsError::Kind::TooLarge:
      return "réponse trop grande";
    case HttpsError::Kind::Truncated:
      return "réponse incomplète";
    case HttpsError::Kind::Stopped:
    case HttpsError::Kind::Other:
      break;
  }
  return "échec de la requête";
}

// OpenSSL's own lookup ignores these for libcurl's compiled-in bundle; honour them as the other TLS users do.
void set_trust(CURL* handle) {
  // CURL_CA_BUNDLE wins over SSL_CERT_FILE, and an empty variable counts as unset. The directory
  // below is independent and may be set along with either file.
  if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, bundle);
  } else if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(handle, CURLOPT_CAPATH, dir);
}

}  // namespace

bool is_https_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

long https_stream(const HttpsRequest& request, const HttpsLimits& limits, const HttpsStream& stream) {
  if (!is_https_url(request.url))
    throw HttpsError(HttpsError::Kind::NotHttps, fmt::format("adresse refusée, https seulement : {}", request.url));
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) throw HttpsError(HttpsError::Kind::Other, "client HTTPS indisponible");
  CURL* h = handle.get();
  Transfer transfer{&limits, &stream, h};
  char error_text[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are restricted separately, so one that leads to plain http fails instead of being
  // followed.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, limits.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe with requests on
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  // Less than one byte per second for the stall time means silence. A time of 0 would switch the
  // check off, hence the minimum of one second.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(1, limits.stall.count())));
  if (limits.total.count() > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  set_trust(h);

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
  for (const auto& header : request.headers) {
    // The append returns the head of the list, usually the same pointer as before. Ownership is
    // therefore released before the reset, which would otherwise free the list just extended. On
    // failure the old list is still owned and gets freed.
    curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
    if (!grown) throw HttpsError(HttpsError::Kind::Other, "client HTTPS indisponible");
    (void)headers.release();
    headers.reset(grown);
  }
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy this body, so the request must outlive the transfer. The explicit size
    // lets a body contain zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = curl_easy_perform(h);
  // Checked before the code: an aborted write also yields a general libcurl write error, which
  // would hide the real reason.
  if (transfer.stop) throw *transfer.stop;
  if (code != CURLE_OK) {
    std::string detail = error_text[0] ? error_text : curl_easy_strerror(code);
    HttpsError::Kind kind = kind_of(code);
    throw HttpsError(kind, fmt::format("{} : {} ({})", request.url, kind_text(kind), detail));
  }
  // With an empty body write_body never ran, so on_start gets its status here.
  start_once(transfer);
  if (transfer.stop) throw *transfer.stop;
  if (transfer.length && transfer.received != *transfer.length)
    throw HttpsError(HttpsError::Kind::Truncated, fmt::format("réponse incomplète : {} octets reçus sur {}",
                                                              transfer.received, *transfer.length));
  long status = 0;
  // An HTTP error such as 404 is returned, not thrown, so callers must check the status.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

HttpsResponse https_fetch(const HttpsRequest& request, const HttpsLimits& limits) {
  HttpsResponse response;
  HttpsStream stream;
  // write_body has already applied the size limit when this appends. The reference to response
  // stays valid because https_stream blocks.
  stream.on_body = [&response](std::string_view bytes) -> std::optional<std::string> {
    response.body.append(bytes);
    return std::nullopt;
  };
  response.status = https_stream(request, limits, stream);
  return response;
}

}  // namespace velmar::platform
