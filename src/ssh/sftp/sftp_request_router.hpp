#pragma once
// The requests of one SFTP session that await their replies: it hands out
// request ids, receives the server's bytes as the transport's sink, matches
// each reply to its request, fails requests that outlive the time limit and,
// when the stream ends, every pending request at once.
#include "runtime/reply_slot.hpp"
#include "ssh/sftp/sftp_error.hpp"
#include "ssh/sftp/sftp_packet.hpp"
#include "ssh/sftp/sftp_transport.hpp"

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace velmar::ssh::sftp {

struct SftpOwnedData {
  std::vector<std::uint8_t> bytes;
};
// A READ reply copied straight into its caller's buffer.
struct SftpPlacedData {
  std::size_t count = 0;
};
struct SftpOwnedExtendedReply {
  std::vector<std::uint8_t> bytes;
};

using SftpReply = std::variant<std::monostate, SftpVersionReply, SftpStatusReply, SftpHandleReply, SftpOwnedData,
                               SftpPlacedData, SftpNameReply, SftpAttrsReply, SftpOwnedExtendedReply>;

struct SftpOutcome {
  std::optional<SftpError> error;
  SftpReply reply;
};

using SftpReplySlot = runtime::ReplySlot<SftpOutcome>;

// What a READ asked for, and where its bytes go when `buffer` is set.
struct SftpReadTarget {
  std::size_t length = 0;
  std::shared_ptr<std::vector<std::uint8_t>> buffer;
  std::size_t position = 0;
};

struct SftpRequestTicket {
  std::uint32_t id = 0;
  std::uint64_t sequence = 0;
  std::shared_ptr<SftpReplySlot> slot;  // null when nobody waits
};

class SftpRequestRouter final : public SftpTransportSink, public std::enable_shared_from_this<SftpRequestRouter> {
 public:
  // Starts the task that enforces `timeout` on `executor`. The executor's
  // context must outlive the router.
  static std::shared_ptr<SftpRequestRouter> create(asio::any_io_executor executor,
                                                   std::chrono::steady_clock::duration timeout,
                                                   std::weak_ptr<SftpTransport> transport);
  ~SftpRequestRouter() override;

  // Registers a request and writes its id into `packet`. `fixed_id` is for
  // INIT, whose VERSION reply carries no id (it is filed under 0).
  // Throws the session's close error when the session has ended.
  SftpRequestTicket add(std::span<std::uint8_t> packet, bool wait, std::optional<SftpReadTarget> read = {},
                        std::optional<std::uint32_t> fixed_id = {});
  // Takes back a request that could not be sent; answers the error to report.
  SftpError abandon(const SftpRequestTicket& ticket);

  // Ends the session: every pending and later request fails with `error`
  // (the first reason given wins).
  void fail_all(const SftpError& error);
  bool closed() const;

  // Fails the requests whose time ran out; answers when to look again.
  std::chrono::steady_clock::time_point expire_overdue(std::chrono::steady_clock::time_point now);

  void on_bytes(std::span<const std::uint8_t> bytes) override;
  void on_closed(const std::string& reason) override;

  // Pending requests, for tests.
  std::size_t pending_count() const;
  // Requests registered since the start, INIT included.
  std::uint64_t requests_made() const;

 private:
  struct Pending {
    std::uint64_t sequence = 0;
    std::shared_ptr<SftpReplySlot> slot;
    std::optional<SftpReadTarget> read;
  };
  struct Deadline {
    std::chrono::steady_clock::time_point when;
    std::uint32_t id;
    std::uint64_t sequence;
  };
  struct Expiry;

  SftpRequestRouter(asio::any_io_executor executor, std::chrono::steady_clock::duration timeout,
                    std::weak_ptr<SftpTransport> transport);

  void on_frame(std::span<const std::uint8_t> frame);
  SftpOutcome make_outcome(SftpReplyView& view, Pending& entry);
  void drop_finished_deadlines();  // caller holds mutex_
  void stop_expiry();

  asio::any_io_executor executor_;
  std::chrono::steady_clock::duration timeout_;
  std::weak_ptr<SftpTransport> transport_;
  std::shared_ptr<Expiry> expiry_;
  SftpFrameDecoder decoder_;  // the transport's thread only

  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, Pending> pending_;
  std::deque<Deadline> deadlines_;  // in the order the requests were made, so by time
  std::uint32_t next_id_ = 1;
  std::uint64_t next_sequence_ = 1;
  std::optional<SftpError> close_error_;
};

}  // namespace velmar::ssh::sftp
