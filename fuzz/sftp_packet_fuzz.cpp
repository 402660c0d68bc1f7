// Server bytes cut into frames and parsed: never a crash or a read outside
// the input, only SftpError; and the frames do not depend on how the stream
// was split.
#include "ssh/sftp/sftp_packet.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using velmar::ssh::sftp::SftpError;
using Frames = std::vector<std::vector<std::uint8_t>>;

void parse(std::span<const std::uint8_t> frame) {
  using namespace velmar::ssh::sftp;
  try {
    SftpReplyView view = decode_reply(frame);
    if (const auto* extended = std::get_if<SftpExtendedReply>(&view.body)) {
      try {
        decode_server_limits(extended->data);
      } catch (const SftpError&) {
      }
      decode_fs_stats(extended->data);
    }
  } catch (const SftpError&) {
  }
  frame_request_id(frame);
}

// The frames read before the stream broke, fed in pieces of `step` bytes.
Frames frames_of(std::span<const std::uint8_t> stream, std::size_t step) {
  velmar::ssh::sftp::SftpFrameDecoder decoder(64 * 1024);
  Frames frames;
  try {
    for (std::size_t at = 0; at < stream.size(); at += step) {
      decoder.feed(stream.subspan(at, std::min(step, stream.size() - at)), [&](std::span<const std::uint8_t> frame) {
        frames.emplace_back(frame.begin(), frame.end());
        parse(frame);
      });
    }
  } catch (const SftpError&) {
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::size_t step = 1 + data[0] % 17;
  std::span<const std::uint8_t> stream(data + 1, size - 1);
  if (frames_of(stream, stream.size() + 1) != frames_of(stream, step)) std::abort();
  return 0;
}
