// The SFTP session's read and listing logic against a server that answers each request with whatever the input
// says: any reply type and body under the request's id, raw bytes, or the end of the stream. Every request must
// settle (the run ends with the input), and memory stays within the listing limits and the packet bound.
#include "ssh/sftp/sftp_packet.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace {

using namespace velmar::ssh::sftp;

// Answers each packet the session sends with the input's next record: a kind byte, a 16-bit length, a body.
class ScriptedServer final : public SftpTransport {
 public:
  ScriptedServer(asio::io_context& io, std::span<const std::uint8_t> script) : io_(io), script_(script) {}

  void start(std::weak_ptr<SftpTransportSink> sink) override { sink_ = std::move(sink); }
  bool send(std::vector<std::uint8_t> packet) override {
    if (closed_) return false;
    if (packet.size() < 9) std::abort();  // the session never sends less than a type and an id
    std::uint8_t type = packet[4];
    std::uint32_t id = (std::uint32_t{packet[5]} << 24) | (std::uint32_t{packet[6]} << 16) |
                       (std::uint32_t{packet[7]} << 8) | packet[8];
    if (type == kFxpInit) {
      SftpPacketWriter version(kFxpVersion);
      version.u32(3);
      deliver(version.finish());
      return true;
    }
    if (at_ + 3 > script_.size()) {
      end();
      return true;
    }
    std::uint8_t kind = script_[at_];
    std::size_t length = script_[at_ + 1] | (std::size_t{script_[at_ + 2]} << 8);
    at_ += 3;
    length = std::min(length, script_.size() - at_);
    std::span<const std::uint8_t> body = script_.subspan(at_, length);
    at_ += length;
    static constexpr std::uint8_t kReplies[] = {kFxpStatus, kFxpHandle, kFxpData, kFxpName, kFxpAttrs,
                                                kFxpExtendedReply};
    if (kind % 8 < 6) {
      std::vector<std::uint8_t> frame;
      std::size_t size = 1 + 4 + body.size();
      for (int shift : {24, 16, 8, 0}) frame.push_back(static_cast<std::uint8_t>(size >> shift));
      frame.push_back(kReplies[kind % 8]);
      for (int shift : {24, 16, 8, 0}) frame.push_back(static_cast<std::uint8_t>(id >> shift));
      frame.insert(frame.end(), body.begin(), body.end());
      deliver(std::move(frame));
    } else if (kind % 8 == 6) {
      deliver(std::vector<std::uint8_t>(body.begin(), body.end()));  // anything, frames of any length included
    } else {
      end();
    }
    return true;
  }
  void close() override { closed_ = true; }

 private:
  void deliver(std::vector<std::uint8_t> bytes) {
    asio::post(io_, [sink = sink_, bytes = std::move(bytes)] {
      if (auto live = sink.lock()) live->on_bytes(bytes);
    });
  }
  void end() {
    if (ended_) return;
    ended_ = true;
    asio::post(io_, [sink = sink_] {
      if (auto live = sink.lock()) live->on_closed("fin du script");
    });
  }

  asio::io_context& io_;
  std::span<const std::uint8_t> script_;
  std::size_t at_ = 0;
  std::weak_ptr<SftpTransportSink> sink_;
  bool closed_ = false;
  bool ended_ = false;
};

asio::awaitable<void> session_run(std::shared_ptr<ScriptedServer> server, bool& finished) {
  SftpOptions options;
  options.requests_in_flight = 4;
  options.max_listing_entries = 2000;
  options.max_listing_name_bytes = 1u << 20;
  try {
    auto session = co_await SftpSession::start(server, options);
    try {
      auto entries = co_await session->read_dir("/folder");
      if (entries.size() > options.max_listing_entries) std::abort();
    } catch (const SftpError&) {
    }
    std::string handle = "h";
    try {
      handle = co_await session->open("/file", kOpenRead);
    } catch (const SftpError&) {
    }
    try {
      auto bytes = co_await session->read_range(handle, 0, 300'000);
      if (bytes.size() > 300'000) std::abort();
    } catch (const SftpError&) {
    }
    try {
      auto bytes = co_await session->read(handle, 0, 4096);
      if (bytes.size() > 4096) std::abort();
    } catch (const SftpError&) {
    }
    try {
      co_await session->stat("/other");
    } catch (const SftpError&) {
    }
    session->close();
  } catch (const SftpError&) {
  }
  finished = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  asio::io_context io;
  auto server = std::make_shared<ScriptedServer>(io, std::span<const std::uint8_t>(data, size));
  bool finished = false;
  asio::co_spawn(io, session_run(server, finished), asio::detached);
  io.run();
  if (!finished) std::abort();  // a request that never settled
  return 0;
}
