#pragma once
// A write refused for lack of rights carries the code "permission_denied" wrapped around its whole text: the page
// offers the privileged retry on that code alone, never on words that may come from a path.
#include "ssh/sftp/sftp_error.hpp"

#include <string>
#include <string_view>

namespace velmar::remote {

// `text` wrapped in the denial code.
std::string denied_text(std::string_view text);

// `text`, wrapped when the server answered SSH_FX_PERMISSION_DENIED.
std::string marked_if_denied(const ssh::sftp::SftpError& error, std::string text);

// Whether a server tool's output reports EACCES or EPERM: a line that ends with the C library's text for either
// ("rm: cannot remove 'x': Permission denied", "chmod: changing permissions of 'x': Operation not permitted").
// Only the end of a line counts, so a path holding those words does not.
bool output_reports_denial(std::string_view output);

}  // namespace velmar::remote
