#pragma once
// FTP replies: reading them line by line (bounded), the one text that
// describes a failure, and the replies with a value in them (227, 257).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmar::ftp {

// A whole reply: its code and every line as received, joined by LF, CR and trailing blanks cut.
struct FtpReply {
  int code = 0;
  std::string text;
};

// The reply codes a command accepts (at most three; 0 is none).
struct Codes {
  int first = 0;
  int second = 0;
  int third = 0;
  bool has(int code) const { return code != 0 && (code == first || code == second || code == third); }
};

// A failure of the FTP client; what() is the description the commands quote.
class FtpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reply longer than this is refused: a server could otherwise fill our memory one line at a time.
inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;

// "Invalid response: [530] 530 Login incorrect."; "[530] " alone when the reply is not UTF-8.
std::string describe_unexpected(const FtpReply& reply);
FtpError unexpected_reply(const FtpReply& reply);
FtpError connection_error(std::string_view detail);  // "Connection error: {}"
FtpError secure_error(std::string_view detail);      // "Secure error: {}"
FtpError invalid_syntax();                           // "Response contains an invalid syntax"
FtpError invalid_address(std::string_view detail);   // "Invalid address: {}"

// Gathers the lines of one reply. Each line comes without its LF; a CR before it is cut here.
class ReplyReader {
 public:
  enum class Step { more, done };
  // Throws invalid_syntax() for a line that cannot start a reply, or a reply past kMaxReplyBytes.
  Step add_line(std::string_view line);
  // The reply once add_line answered done; the reader starts over.
  FtpReply take();

 private:
  bool started_ = false;
  FtpReply reply_;
};

// The port of "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)". The address the server names is not used:
// data connections go to the control connection's peer.
std::uint16_t passive_port(const FtpReply& reply);

// The text between the first and the last double quote of a 257 reply, unchanged.
std::string quoted_path(const FtpReply& reply);

// The size in a 213 reply to SIZE: the decimal number at the end of its text, after white space. Nothing for
// another code, no number, or one past 64 bits.
std::optional<std::uint64_t> size_of_reply(const FtpReply& reply);

// The time in a 213 reply to MDTM: the first word of fourteen digits (YYYYMMDDHHMMSS, UTC; a fraction after it is
// ignored), in seconds since 1970. 0 for another code, no such word, an impossible date or time (30 February,
// hour 24, second 60) or a time before 1970.
std::uint64_t mtime_of_reply(const FtpReply& reply);

// Whether a 211 reply to FEAT lists `name` (say "MFMT"): one of its inner lines, each a feature with its
// parameters, begins with that word, in any case.
bool offers_feature(const FtpReply& reply, std::string_view name);

}  // namespace velmar::ftp
