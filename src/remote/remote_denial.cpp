/*
 * Recognises a refusal for lack of rights from either source, an SFTP status or the lines a shell
 * tool printed, and wraps the message in one shared code.
 */
#include "remote/remote_denial.hpp"

#include "runtime/coded_error.hpp"

#include <array>

namespace velmar::remote {

std::string denied_text(std::string_view text) { return runtime::coded_error("permission_denied", text); }

std::string marked_if_denied(const ssh::sftp::SftpError& error, std::string text) {
  const bool denied =
      error.kind() == ssh::sftp::SftpErrorKind::status && error.status_code() == ssh::sftp::kStatusPermissionDenied;
  return denied ? denied_text(text) : text;
}

bool output_reports_denial(std::string_view output) {
  constexpr std::array<std::string_view, 2> kEndings{": Permission denied", ": Operation not permitted"};
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // The last line may lack a newline: `npos + 1` would wrap to 0 and take the same text again
    // without end, so that case leaves an empty view and the loop stops.
    output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    for (std::string_view ending : kEndings) {
      if (line.ends_with(ending)) return true;
    }
  }
  return false;
}

}  // namespace velmar::remote
