#pragma once
// One SFTP version 3 session over a byte stream. Requests from any number of
// coroutines on any threads are in flight together, each matched to its reply
// by request id. A waiter may be cancelled at any time (a deadline, a race):
// the reply that comes later for its request is dropped.
//
// Every request fails with an SftpError whose description() is the text the
// file commands show; a request without reply within the time limit fails
// with "Timeout", and all pending requests fail at once when the stream ends.
#include "ssh/sftp/sftp_attributes.hpp"
#include "ssh/sftp/sftp_error.hpp"
#include "ssh/sftp/sftp_packet.hpp"
#include "ssh/sftp/sftp_request_router.hpp"
#include "ssh/sftp/sftp_transport.hpp"
#include "text/listing_cap.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::ssh::sftp {

struct SftpOptions {
  // How long any one request waits for its reply.
  std::chrono::steady_clock::duration request_timeout = std::chrono::seconds(60);
  // READ or WRITE requests that one read_range or write call keeps in flight.
  std::size_t requests_in_flight = 64;
  // What one read_dir keeps at most, whatever the server sends: entries, and bytes of their names (short and
  // long forms together).
  std::size_t max_listing_entries = text::kListingEntryCap;
  std::size_t max_listing_name_bytes = text::kListingNameBytesCap;
};

// The extensions this client uses, each noted only when offered in the
// version it knows; `announced` keeps the whole list as the server sent it.
struct SftpExtensions {
  bool posix_rename = false;
  bool statvfs = false;
  bool hardlink = false;
  bool fsync = false;
  bool expand_path = false;
  bool limits = false;
  std::vector<std::pair<std::string, std::string>> announced;
};

class SftpSession {
 public:
  // Starts the transport, sends INIT, reads VERSION and, when offered, asks
  // for the server's limits. Runs on the calling coroutine's executor, which
  // also serves the session's time limit. On failure the transport is closed.
  static asio::awaitable<std::shared_ptr<SftpSession>> start(std::shared_ptr<SftpTransport> transport,
                                                             SftpOptions options = {});

  // Closes the stream; requests still pending fail.
  ~SftpSession();
  SftpSession(const SftpSession&) = delete;
  SftpSession& operator=(const SftpSession&) = delete;

  std::uint32_t version() const { return version_; }
  const SftpOptions& options() const { return options_; }
  const SftpExtensions& extensions() const { return extensions_; }
  // As reported by limits@openssh.com; all zero when the server gave none.
  const SftpServerLimits& server_limits() const { return server_limits_; }
  // What this session sends at most: whole packets, data per READ, data per
  // WRITE (for a handle of the usual length; longer handles get less).
  std::size_t max_packet_length() const { return max_packet_length_; }
  std::size_t max_read_length() const { return max_read_length_; }
  std::size_t max_write_length() const;
  // Data per WRITE for a handle of this length (0 when none fits).
  std::size_t write_room(std::size_t handle_length) const;

  // Attributes of a path, following links (STAT) or not (LSTAT), or of a handle.
  asio::awaitable<SftpAttributes> stat(std::string path);
  asio::awaitable<SftpAttributes> lstat(std::string path);
  asio::awaitable<SftpAttributes> fstat(std::string handle);
  asio::awaitable<void> setstat(std::string path, SftpAttributes attrs);
  asio::awaitable<void> fsetstat(std::string handle, SftpAttributes attrs);

  // The names of the REALPATH reply, and the first of them (a reply without
  // any is "Unexpected behavior").
  asio::awaitable<std::vector<SftpName>> realpath_names(std::string path);
  asio::awaitable<std::string> realpath(std::string path);
  // expand-path@openssh.com: like REALPATH, with "~" forms expanded.
  asio::awaitable<std::string> expand_path(std::string path);

  asio::awaitable<std::string> opendir(std::string path);
  // The next batch of entries, or nullopt at the end of the folder.
  asio::awaitable<std::optional<std::vector<SftpName>>> readdir(std::string handle);
  // The whole folder: OPENDIR, READDIR until its end, CLOSE; "." and ".."
  // left out. Any failure, the closing one included, is an error, and so is
  // a folder past the listing limits of the options.
  asio::awaitable<std::vector<SftpName>> read_dir(std::string path);

  asio::awaitable<void> mkdir(std::string path, SftpAttributes attrs = {});
  asio::awaitable<void> rmdir(std::string path);
  asio::awaitable<void> remove(std::string path);
  asio::awaitable<void> rename(std::string from, std::string to);
  // posix-rename@openssh.com: replaces an existing target.
  asio::awaitable<void> posix_rename(std::string from, std::string to);
  asio::awaitable<std::string> readlink(std::string path);
  // Makes `link_path` a symbolic link to `target`.
  asio::awaitable<void> symlink(std::string target, std::string link_path);
  // hardlink@openssh.com: makes `link_path` a second name of `existing`.
  asio::awaitable<void> hardlink(std::string existing, std::string link_path);
  asio::awaitable<SftpFsStats> statvfs(std::string path);

  // A handle for the flags kOpenRead, kOpenWrite, … (sftp_packet.hpp).
  asio::awaitable<std::string> open(std::string path, std::uint32_t flags, SftpAttributes attrs = {});
  asio::awaitable<void> close(std::string handle);
  // Sends CLOSE and drops its reply; never fails.
  void close_no_wait(std::string handle);
  // fsync@openssh.com.
  asio::awaitable<void> fsync(std::string handle);

  // One READ of at most `length` bytes (cut to max_read_length()); empty at
  // the end of the file. The server may answer fewer bytes than asked.
  asio::awaitable<std::vector<std::uint8_t>> read(std::string handle, std::uint64_t offset, std::size_t length);
  // `length` bytes from `offset`, fewer only where the file ends, with several
  // READs in flight; short replies are followed by a request for the rest.
  asio::awaitable<std::vector<std::uint8_t>> read_range(std::string handle, std::uint64_t offset, std::size_t length);
  // The same into `buffer`, as many bytes as it holds; it is cut to the bytes read.
  // For a caller that reuses its buffers.
  asio::awaitable<void> read_range_into(std::string handle, std::uint64_t offset,
                                        std::shared_ptr<std::vector<std::uint8_t>> buffer);
  // Writes all of `bytes` at `offset` as WRITEs within the limits, several in
  // flight, and returns when every one is acknowledged. On failure throws
  // SftpWriteError with the bytes acknowledged without a gap from `offset`.
  // `bytes` must stay valid until the call ends.
  asio::awaitable<void> write(std::string handle, std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // For a writer that fills its own packets and keeps several in flight: a packet for
  // `handle` with room for max_write_length() bytes of data, then one WRITE of its
  // first `length` bytes sent at `offset`. The packet must stay untouched until the
  // write is settled; settle_write throws the write's SftpError.
  std::shared_ptr<SftpWritePacket> make_write_packet(std::string_view handle) const;
  SftpRequestTicket start_write(const std::shared_ptr<SftpWritePacket>& packet, std::string_view handle,
                                std::uint64_t offset, std::size_t length);
  static asio::awaitable<void> settle_write(SftpRequestTicket ticket);

  // Requests sent on this session so far, INIT included (what a benchmark or a test counts per operation).
  std::uint64_t requests_made() const { return router_->requests_made(); }

  // Ends the session; pending and later requests fail. Idempotent.
  void close();
  bool closed() const;

 private:
  SftpSession(std::shared_ptr<SftpTransport> transport, std::shared_ptr<SftpRequestRouter> router, SftpOptions options);

  // Registers and sends one request; its outcome arrives on the ticket's slot.
  SftpRequestTicket issue(std::vector<std::uint8_t> packet, std::optional<SftpReadTarget> read = {});
  // Throws "Limit exceeded" for a packet the server would refuse.
  void check_packet_size(std::size_t size) const;

  // The reply of an issued request, or its failure thrown.
  static asio::awaitable<SftpReply> settle(SftpRequestTicket ticket);
  asio::awaitable<SftpReply> call(std::vector<std::uint8_t> packet);
  asio::awaitable<void> expect_ok(std::vector<std::uint8_t> packet);
  asio::awaitable<SftpAttributes> expect_attrs(std::vector<std::uint8_t> packet);
  asio::awaitable<std::string> expect_handle(std::vector<std::uint8_t> packet);
  asio::awaitable<std::vector<SftpName>> expect_names(std::vector<std::uint8_t> packet);
  void require(bool offered, const char* extension) const;

  std::shared_ptr<SftpTransport> transport_;
  std::shared_ptr<SftpRequestRouter> router_;
  SftpOptions options_;
  std::uint32_t version_ = 0;
  SftpExtensions extensions_;
  SftpServerLimits server_limits_;
  std::size_t max_packet_length_ = 0;
  std::size_t max_read_length_ = 0;
  std::size_t max_write_data_ = 0;  // before the room the handle takes
};

}  // namespace velmar::ssh::sftp
