// Control-connection bytes read as replies: each reply starts with its code, stays within its bound and ends with
// no trailing blank; the passive port and the quoted folder either come out or fail with the client's error.
#include "ftp/ftp_reply.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  velmar::ftp::ReplyReader reader;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    try {
      if (reader.add_line(line) != velmar::ftp::ReplyReader::Step::done) continue;
    } catch (const velmar::ftp::FtpError&) {
      reader = {};
      continue;
    }
    velmar::ftp::FtpReply reply = reader.take();
    if (reply.code < 0 || reply.code > 999 || reply.text.size() > velmar::ftp::kMaxReplyBytes) std::abort();
    if (reply.text.size() < 3 || reply.text[0] - '0' != reply.code / 100) std::abort();
    const char last = reply.text.back();
    if (last == ' ' || last == '\t' || last == '\r' || last == '\n') std::abort();
    try {
      if (velmar::ftp::passive_port(reply) == 0) std::abort();
    } catch (const velmar::ftp::FtpError&) {
    }
    try {
      if (velmar::ftp::quoted_path(reply).size() + 2 > reply.text.size()) std::abort();
    } catch (const velmar::ftp::FtpError&) {
    }
    (void)velmar::ftp::describe_unexpected(reply);
  }
  return 0;
}
