/*
 * Offers the SFTP operations as coroutines over a transport and a request router. An operation
 * builds a packet with a zero id; issue() checks its size, registers it with the router, which
 * fills in the id, and sends it; settle() then awaits the slot and turns an error into an
 * exception. The expect_ helpers pick out the wanted reply kind and throw for others. start() must
 * complete first, because it agrees the version and sets the extensions and size limits that the
 * other methods consult. Bulk reads and writes keep several requests in flight and settle them in
 * the order they were queued.
 */
#include "ssh/sftp/sftp_session.hpp"

#include <fmt/format.h>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <deque>
#include <string_view>

namespace velmar::ssh::sftp {

namespace {

// When the server states no limits: the packet size every server must take,
// and the data length every server must accept per READ and WRITE.
constexpr std::size_t kDefaultMaxPacket = 34000;
constexpr std::size_t kDefaultDataLength = 32 * 1024;
// Our own ceiling per READ or WRITE, whatever the server allows.
constexpr std::size_t kClientMaxDataLength = 1024 * 1024;
// Length prefix, type, id, handle length, offset, data length.
constexpr std::size_t kWriteOverhead = 4 + 1 + 4 + 4 + 8 + 4;
// The longest handle protocol version 3 allows.
constexpr std::size_t kMaxHandleLength = 256;

// Saturates instead of truncating where size_t is 32 bits: a server limit of 2^32 would otherwise
// turn into 0.
std::size_t to_size(std::uint64_t value) { return value > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(value); }

// Turns a reply of the wrong kind into an exception: a STATUS gives the server's own code and
// message, and other kinds count as an unexpected packet. Callers rely on it not returning, so
// they need no code after it.
[[noreturn]] void fail_with(const SftpReply& reply) {
  if (const auto* status = std::get_if<SftpStatusReply>(&reply)) {
    throw SftpError::status(status->code, status->message);
  }
  throw SftpError::unexpected_packet();
}

bool is_status(const SftpReply& reply, std::uint32_t code) {
  const auto* status = std::get_if<SftpStatusReply>(&reply);
  return status != nullptr && status->code == code;
}

void check_ok(const SftpReply& reply) {
  if (!is_status(reply, kStatusOk)) fail_with(reply);
}

// Builds a request whose body is an id and one string, hence the hint of 8 bytes (id and string
// length) plus the text. Handles travel as strings too, so FSTAT, READDIR and CLOSE use it as
// well. The zero id is a placeholder that the router's add() overwrites.
std::vector<std::uint8_t> path_request(std::uint8_t type, std::string_view path) {
  return SftpPacketWriter(type, 8 + path.size()).u32(0).string(path).finish();
}

std::vector<std::uint8_t> two_path_request(std::uint8_t type, std::string_view first, std::string_view second) {
  return SftpPacketWriter(type, 12 + first.size() + second.size()).u32(0).string(first).string(second).finish();
}

// Returns an unfinished writer so that the caller can append the extension's own fields; body_hint
// is the size of those fields.
SftpPacketWriter extended_request(std::string_view name, std::size_t body_hint) {
  SftpPacketWriter writer(kFxpExtended, 8 + name.size() + body_hint);
  writer.u32(0).string(name);
  return writer;
}

std::string first_name(const std::vector<SftpName>& names, std::string_view request) {
  if (names.empty()) throw SftpError::unexpected_behavior(fmt::format("réponse {} sans aucun nom", request));
  return names.front().filename;
}

// Closes a handle in the background unless the work that opened it ended well.
class HandleCloser {
 public:
  // Keeps a reference to the session, which must outlive this guard.
  HandleCloser(SftpSession& session, std::string handle) : session_(session), handle_(std::move(handle)) {}
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  // A destructor cannot co_await, so the CLOSE goes out without anyone waiting for its reply.
  ~HandleCloser() {
    if (armed_) session_.close_no_wait(handle_);
  }
  void disarm() { armed_ = false; }

 private:
  SftpSession& session_;
  std::string handle_;
  bool armed_ = true;
};

}  // namespace

SftpSession::SftpSession(std::shared_ptr<SftpTransport> transport, std::shared_ptr<SftpRequestRouter> router,
                         SftpOptions options)
    : transport_(std::move(transport)),
      router_(std::move(router)),
      options_(options),
      max_packet_length_(kDefaultMaxPacket),
      max_read_length_(kDefaultDataLength),
      max_write_data_(kDefaultDataLength) {
  // A window of 0 would send nothing: write() would return without writing, and read_range_into()
  // would leave its buffer as it was, both without an error.
  options_.requests_in_flight = std::max<std::size_t>(options_.requests_in_flight, 1);
}

SftpSession::~SftpSession() { close(); }

// Opens the session in steps: INIT and VERSION, then the extensions, then the server's limits if
// it offers them. If a step throws after the session object is built, dropping that object closes
// the transport through its destructor.
asio::awaitable<std::shared_ptr<SftpSession>> SftpSession::start(std::shared_ptr<SftpTransport> transport,
                                                                 SftpOptions options) {
  asio::any_io_executor executor = co_await asio::this_coro::executor;
  auto router = SftpRequestRouter::create(executor, options.request_timeout, transport);
  std::shared_ptr<SftpSession> session(new SftpSession(transport, router, options));
  // The router becomes the sink before INIT is sent, so that the VERSION reply has somewhere to
  // go.
  transport->start(router);

  // VERSION carries no request id: it is filed under 0.
  std::vector<std::uint8_t> init = SftpPacketWriter(kFxpInit, 4).u32(kProtocolVersion).finish();
  // The fixed id 0 matches the id that a decoded VERSION view carries, and it keeps add() from
  // writing over the version number in the packet.
  SftpRequestTicket ticket = router->add(init, true, std::nullopt, 0u);
  if (!transport->send(std::move(init))) throw router->abandon(ticket);
  SftpReply reply = co_await settle(std::move(ticket));
  auto* version = std::get_if<SftpVersionReply>(&reply);
  if (version == nullptr) throw SftpError::unexpected_packet();
  if (version->version != kProtocolVersion) {
    throw SftpError::unexpected_behavior(
        fmt::format("le serveur parle la version SFTP {}, seule la version 3 est prise en charge", version->version));
  }
  session->version_ = version->version;
  SftpExtensions& extensions = session->extensions_;
  for (const auto& [name, revision] : version->extensions) {
    // An extension counts only with the exact revision named here; another revision is treated as
    // not offered.
    if (name == "posix-rename@openssh.com" && revision == "1") extensions.posix_rename = true;
    if (name == "statvfs@openssh.com" && revision == "2") extensions.statvfs = true;
    if (name == "hardlink@openssh.com" && revision == "1") extensions.hardlink = true;
    if (name == "fsync@openssh.com" && revision == "1") extensions.fsync = true;
    if (name == "expand-path@openssh.com" && revision == "1") extensions.expand_path = true;
    if (name == "limits@openssh.com" && revision == "1") extensions.limits = true;
  }
  // The list is moved out only after the loop above has read it.
  extensions.announced = std::move(version->extensions);

  if (extensions.limits) {
    // This request already goes through issue(), so it is checked against the default packet
    // limit.
    SftpReply limits = co_await session->call(extended_request("limits@openssh.com", 0).finish());
    if (auto* data = std::get_if<SftpOwnedExtendedReply>(&limits)) {
      session->server_limits_ = decode_server_limits(data->bytes);
    } else if (!std::holds_alternative<SftpStatusReply>(limits)) {
      throw SftpError::unexpected_packet();
    }  // a refusal leaves the defaults
  }
  const SftpServerLimits& server = session->server_limits_;
  // Zero means that no limit was given, so the default stays. Data lengths are also held to 1 MiB:
  // a server offering 4 MiB per READ is asked for 1 MiB at most, which keeps the reply under the
  // decoder's 4 MiB frame limit and the length within 32 bits.
  if (server.max_packet_length != 0) session->max_packet_length_ = to_size(server.max_packet_length);
  if (server.max_read_length != 0) {
    session->max_read_length_ = std::min(to_size(server.max_read_length), kClientMaxDataLength);
  }
  if (server.max_write_length != 0) {
    session->max_write_data_ = std::min(to_size(server.max_write_length), kClientMaxDataLength);
  }
  co_return session;
}

// Assumes the longest handle, so the answer holds for any handle the protocol allows. With the
// defaults the room is 34000 - 25 - 256 = 33719, and the data limit of 32768 decides.
std::size_t SftpSession::max_write_length() const { return write_room(kMaxHandleLength); }

std::size_t SftpSession::write_room(std::size_t handle_length) const {
  // The comparison comes before the subtraction because the sizes are unsigned: a packet limit
  // below the overhead must give 0, not a huge number.
  std::size_t room =
      max_packet_length_ > kWriteOverhead + handle_length ? max_packet_length_ - kWriteOverhead - handle_length : 0;
  return std::min(max_write_data_, room);
}

// The size includes the 4-byte length prefix, as kWriteOverhead does, so a WRITE cut to
// write_room() passes.
void SftpSession::check_packet_size(std::size_t size) const {
  if (size > max_packet_length_) {
    throw SftpError::limit_exceeded(
        fmt::format("requête de {} octets, le serveur en accepte au plus {}", size, max_packet_length_));
  }
}

// The order matters. The size is checked before anything is registered, the request is registered
// before it is sent so that a quick reply finds its entry, and a failed send takes the entry back.
SftpRequestTicket SftpSession::issue(std::vector<std::uint8_t> packet, std::optional<SftpReadTarget> read) {
  check_packet_size(packet.size());
  SftpRequestTicket ticket = router_->add(packet, true, std::move(read));
  if (!transport_->send(std::move(packet))) throw router_->abandon(ticket);
  return ticket;
}

// Needs a ticket made with wait set, since others have no slot. Timeouts, malformed replies and
// the end of the session arrive as outcome.error and are thrown here; a STATUS with a failure code
// is still an ordinary reply, left to the caller to judge.
asio::awaitable<SftpReply> SftpSession::settle(SftpRequestTicket ticket) {
  SftpOutcome outcome = co_await ticket.slot->wait();
  if (outcome.error) throw *outcome.error;
  co_return std::move(outcome.reply);
}

asio::awaitable<SftpReply> SftpSession::call(std::vector<std::uint8_t> packet) {
  co_return co_await settle(issue(std::move(packet)));
}

// For requests that are answered by STATUS alone: anything but the OK code throws.
asio::awaitable<void> SftpSession::expect_ok(std::vector<std::uint8_t> packet) {
  check_ok(co_await call(std::move(packet)));
}

asio::awaitable<SftpAttributes> SftpSession::expect_attrs(std::vector<std::uint8_t> packet) {
  SftpReply reply = co_await call(std::move(packet));
  auto* attrs = std::get_if<SftpAttrsReply>(&reply);
  if (attrs == nullptr) fail_with(reply);
  co_return std::move(attrs->attrs);
}

// A STATUS in place of the handle means the server refused, and fail_with() throws its code. The
// other expect_ helpers work the same way for their reply kind.
asio::awaitable<std::string> SftpSession::expect_handle(std::vector<std::uint8_t> packet) {
  SftpReply reply = co_await call(std::move(packet));
  auto* handle = std::get_if<SftpHandleReply>(&reply);
  if (handle == nullptr) fail_with(reply);
  co_return std::move(handle->handle);
}

asio::awaitable<std::vector<SftpName>> SftpSession::expect_names(std::vector<std::uint8_t> packet) {
  SftpReply reply = co_await call(std::move(packet));
  auto* names = std::get_if<SftpNameReply>(&reply);
  if (names == nullptr) fail_with(reply);
  co_return std::move(names->names);
}

// Throws before a packet is built, with the status code a server would use for an unsupported
// operation, so callers can handle both cases alike.
void SftpSession::require(bool offered, const char* extension) const {
  if (!offered) {
    throw SftpError::status(kStatusOpUnsupported, fmt::format("extension {} non proposée par le serveur", extension));
  }
}

asio::awaitable<SftpAttributes> SftpSession::stat(std::string path) {
  co_return co_await expect_attrs(path_request(kFxpStat, path));
}

asio::awaitable<SftpAttributes> SftpSession::lstat(std::string path) {
  co_return co_await expect_attrs(path_request(kFxpLstat, path));
}

asio::awaitable<SftpAttributes> SftpSession::fstat(std::string handle) {
  co_return co_await expect_attrs(path_request(kFxpFstat, handle));
}

asio::awaitable<void> SftpSession::setstat(std::string path, SftpAttributes attrs) {
  co_await expect_ok(SftpPacketWriter(kFxpSetstat, 48 + path.size()).u32(0).string(path).attributes(attrs).finish());
}

asio::awaitable<void> SftpSession::fsetstat(std::string handle, SftpAttributes attrs) {
  co_await expect_ok(
      SftpPacketWriter(kFxpFsetstat, 48 + handle.size()).u32(0).string(handle).attributes(attrs).finish());
}

asio::awaitable<std::vector<SftpName>> SftpSession::realpath_names(std::string path) {
  co_return co_await expect_names(path_request(kFxpRealpath, path));
}

asio::awaitable<std::string> SftpSession::realpath(std::string path) {
  co_return first_name(co_await realpath_names(std::move(path)), "REALPATH");
}

asio::awaitable<std::string> SftpSession::expand_path(std::string path) {
  require(extensions_.expand_path, "expand-path@openssh.com");
  std::vector<SftpName> names =
      co_await expect_names(extended_request("expand-path@openssh.com", 4 + path.size()).string(path).finish());
  co_return first_name(names, "expand-path");
}

asio::awaitable<std::string> SftpSession::opendir(std::string path) {
  co_return co_await expect_handle(path_request(kFxpOpendir, path));
}

// Fetches one batch of entries. Nullopt means the listing is complete; other statuses throw.
asio::awaitable<std::optional<std::vector<SftpName>>> SftpSession::readdir(std::string handle) {
  SftpReply reply = co_await call(path_request(kFxpReaddir, handle));
  if (auto* names = std::get_if<SftpNameReply>(&reply)) co_return std::move(names->names);
  if (is_status(reply, kStatusEof)) co_return std::nullopt;
  fail_with(reply);
}

asio::awaitable<std::vector<SftpName>> SftpSession::read_dir(std::string path) {
  std::string handle = co_await opendir(std::move(path));
  // From here on a failed READDIR or an exceeded cap leaves through an exception, and the guard
  // then closes the handle.
  HandleCloser closer(*this, handle);
  std::vector<SftpName> entries;
  std::size_t name_bytes = 0;
  for (;;) {
    std::optional<std::vector<SftpName>> batch = co_await readdir(handle);
    if (!batch) break;
    // The vector grows geometrically on its own; reserving each batch's exact size made the listing quadratic.
    for (SftpName& name : *batch) {
      if (name.filename == "." || name.filename == "..") continue;
      // Both name fields count towards the byte cap. The check comes before the push, so a cap of
      // 1000 entries lets 1000 through and throws at the next one. The two dot entries skipped
      // above count towards neither cap.
      name_bytes += name.filename.size() + name.longname.size();
      if (entries.size() >= options_.max_listing_entries || name_bytes > options_.max_listing_name_bytes)
        throw SftpError::limit_exceeded(
            text::listing_cap_text(options_.max_listing_entries, options_.max_listing_name_bytes));
      entries.push_back(std::move(name));
    }
  }
  // Disarmed before the close is awaited: if that CLOSE fails, the guard must not send a second
  // one for the same handle.
  closer.disarm();
  co_await close(std::move(handle));
  co_return entries;
}

asio::awaitable<void> SftpSession::mkdir(std::string path, SftpAttributes attrs) {
  co_await expect_ok(SftpPacketWriter(kFxpMkdir, 48 + path.size()).u32(0).string(path).attributes(attrs).finish());
}

asio::awaitable<void> SftpSession::rmdir(std::string path) { co_await expect_ok(path_request(kFxpRmdir, path)); }

asio::awaitable<void> SftpSession::remove(std::string path) { co_await expect_ok(path_request(kFxpRemove, path)); }

asio::awaitable<void> SftpSession::rename(std::string from, std::string to) {
  co_await expect_ok(two_path_request(kFxpRename, from, to));
}

asio::awaitable<void> SftpSession::posix_rename(std::string from, std::string to) {
  require(extensions_.posix_rename, "posix-rename@openssh.com");
  co_await expect_ok(
      extended_request("posix-rename@openssh.com", 8 + from.size() + to.size()).string(from).string(to).finish());
}

asio::awaitable<std::string> SftpSession::readlink(std::string path) {
  co_return first_name(co_await expect_names(path_request(kFxpReadlink, path)), "READLINK");
}

asio::awaitable<void> SftpSession::symlink(std::string target, std::string link_path) {
  // OpenSSH reads the two paths in the reverse of the draft's order, and
  // other servers follow it: the target goes first.
  co_await expect_ok(two_path_request(kFxpSymlink, target, link_path));
}

asio::awaitable<void> SftpSession::hardlink(std::string existing, std::string link_path) {
  require(extensions_.hardlink, "hardlink@openssh.com");
  co_await expect_ok(extended_request("hardlink@openssh.com", 8 + existing.size() + link_path.size())
                         .string(existing)
                         .string(link_path)
                         .finish());
}

// Success is an extended reply, whose bytes the router has already copied out of the frame; a
// STATUS is a refusal and throws.
asio::awaitable<SftpFsStats> SftpSession::statvfs(std::string path) {
  require(extensions_.statvfs, "statvfs@openssh.com");
  SftpReply reply = co_await call(extended_request("statvfs@openssh.com", 4 + path.size()).string(path).finish());
  auto* data = std::get_if<SftpOwnedExtendedReply>(&reply);
  if (data == nullptr) fail_with(reply);
  co_return decode_fs_stats(data->bytes);
}

asio::awaitable<std::string> SftpSession::open(std::string path, std::uint32_t flags, SftpAttributes attrs) {
  co_return co_await expect_handle(
      SftpPacketWriter(kFxpOpen, 52 + path.size()).u32(0).string(path).u32(flags).attributes(attrs).finish());
}

asio::awaitable<void> SftpSession::close(std::string handle) { co_await expect_ok(path_request(kFxpClose, handle)); }

// Registers the CLOSE without a slot, so its reply is matched and then discarded. The entry stays
// pending until that reply or the time limit.
void SftpSession::close_no_wait(std::string handle) {
  std::vector<std::uint8_t> packet = path_request(kFxpClose, handle);
  try {
    SftpRequestTicket ticket = router_->add(packet, false);
    if (!transport_->send(std::move(packet))) router_->abandon(ticket);
  } catch (const SftpError&) {
    // The session has ended: the server has dropped the handle with it.
  }
}

asio::awaitable<void> SftpSession::fsync(std::string handle) {
  require(extensions_.fsync, "fsync@openssh.com");
  co_await expect_ok(extended_request("fsync@openssh.com", 4 + handle.size()).string(handle).finish());
}

// Sends a single READ and may return less than asked: with a limit of 32768, a call for 100000
// bytes yields at most 32768, so callers must advance by the size they got. An empty result means
// end of file, or that length was 0.
asio::awaitable<std::vector<std::uint8_t>> SftpSession::read(std::string handle, std::uint64_t offset,
                                                             std::size_t length) {
  if (length == 0) co_return std::vector<std::uint8_t>{};
  length = std::min(length, max_read_length_);
  std::vector<std::uint8_t> packet = SftpPacketWriter(kFxpRead, 20 + handle.size())
                                         .u32(0)
                                         .string(handle)
                                         .u64(offset)
                                         .u32(static_cast<std::uint32_t>(length))
                                         .finish();
  // The null buffer makes the router return the bytes in a vector of their own, while the length
  // still lets it refuse an oversized reply.
  SftpReply reply = co_await settle(issue(std::move(packet), SftpReadTarget{length, nullptr, 0}));
  if (auto* data = std::get_if<SftpOwnedData>(&reply)) {
    // An empty DATA would read as the end of the file, or loop a reader forever.
    if (data->bytes.empty()) throw SftpError::unexpected_behavior("réponse DATA vide");
    co_return std::move(data->bytes);
  }
  if (is_status(reply, kStatusEof)) co_return std::vector<std::uint8_t>{};
  fail_with(reply);
}

// Returns fewer bytes than length when the file ends early. The buffer can be moved out because no
// request is in flight once read_range_into() returns.
asio::awaitable<std::vector<std::uint8_t>> SftpSession::read_range(std::string handle, std::uint64_t offset,
                                                                   std::size_t length) {
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(length);
  co_await read_range_into(std::move(handle), offset, buffer);
  co_return std::move(*buffer);
}

// Fills the buffer from the file with a window of READs and shrinks it to what the file held. Say
// the file has 100 KiB, the buffer 128 KiB and each READ 32 KiB. The READ at 96 KiB brings 4 KiB,
// the remaining 28 KiB are asked for at 100 KiB, that READ meets the end of file, and the buffer
// is cut to 100 KiB.
asio::awaitable<void> SftpSession::read_range_into(std::string handle, std::uint64_t offset,
                                                   std::shared_ptr<std::vector<std::uint8_t>> buffer) {
  // Replies are copied straight into the buffer, each at its own place; the
  // requests share it so that one abandoned midway still has somewhere to write.
  const std::size_t length = buffer->size();
  struct InFlight {
    SftpRequestTicket ticket;
    std::size_t position;
    std::size_t length;
  };
  std::deque<InFlight> in_flight;
  std::size_t next = 0;      // first position not yet asked for
  std::size_t end = length;  // lowered where the file turns out to end
  std::optional<SftpError> failure;

  auto ask = [&](std::size_t position, std::size_t count) {
    std::vector<std::uint8_t> packet = SftpPacketWriter(kFxpRead, 20 + handle.size())
                                           .u32(0)
                                           .string(handle)
                                           .u64(offset + position)
                                           .u32(static_cast<std::uint32_t>(count))
                                           .finish();
    // If issue() throws, nothing is queued, so the deque holds only requests that were really
    // sent.
    in_flight.push_back(InFlight{issue(std::move(packet), SftpReadTarget{count, buffer, position}), position, count});
  };

  for (;;) {
    try {
      while (!failure && next < end && in_flight.size() < options_.requests_in_flight) {
        std::size_t count = std::min(max_read_length_, end - next);
        ask(next, count);
        next += count;
      }
    } catch (const SftpError& error) {
      // The failure is kept, not thrown, so that the requests already sent are still settled below
      // before the caller hears of it.
      failure = error;
    }
    if (in_flight.empty()) break;
    InFlight request = std::move(in_flight.front());
    in_flight.pop_front();
    try {
      SftpReply reply = co_await settle(std::move(request.ticket));
      if (auto* placed = std::get_if<SftpPlacedData>(&reply)) {
        // An empty DATA makes no progress, and asking again for the same range could go on without
        // end.
        if (placed->count == 0) throw SftpError::unexpected_behavior("réponse DATA vide");
        std::size_t done = request.position + placed->count;
        // A short reply need not mean the end of the file, so the rest of its range is requested
        // again. It takes the place of the request just removed, which keeps the window within its
        // limit. Nothing is asked for beyond a known end or after a failure.
        if (placed->count < request.length && done < end && !failure) {
          ask(done, std::min(request.length - placed->count, end - done));
        }
      } else if (is_status(reply, kStatusEof)) {
        // Several READs may lie past the end of the file; the minimum keeps the lowest position,
        // whatever order their answers come in.
        end = std::min(end, request.position);
      } else {
        fail_with(reply);
      }
    } catch (const SftpError& error) {
      if (!failure) failure = error;
    }
  }
  if (failure) throw *failure;
  // Cut only when the window is empty, since the router writes into this buffer at fixed positions
  // while READs are pending.
  buffer->resize(end);
}

// Writes the bytes in chunks through a window of WRITEs. On failure it throws SftpWriteError with
// the length of the unbroken start that was confirmed. With 32768-byte chunks, 100000 bytes make
// four WRITEs, the last of 1696; if the third fails, 65536 is reported even when the fourth
// succeeds. The caller's bytes must stay alive until the coroutine ends.
asio::awaitable<void> SftpSession::write(std::string handle, std::uint64_t offset,
                                         std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) co_return;
  std::size_t chunk = write_room(handle.size());
  if (chunk == 0) throw SftpWriteError(SftpError::limit_exceeded("handle trop long pour un paquet"), 0);

  std::deque<std::size_t> in_flight_lengths;
  std::deque<SftpRequestTicket> in_flight;
  std::size_t next = 0;
  std::uint64_t acknowledged = 0;
  std::optional<SftpError> failure;       // the first WRITE, in order, that failed
  std::optional<SftpError> send_failure;  // a WRITE that could not even be sent
  for (;;) {
    while (!failure && !send_failure && next < bytes.size() && in_flight.size() < options_.requests_in_flight) {
      std::size_t count = std::min(chunk, bytes.size() - next);
      try {
        in_flight.push_back(issue(SftpPacketWriter(kFxpWrite, 20 + handle.size() + count)
                                      .u32(0)
                                      .string(handle)
                                      .u64(offset + next)
                                      .string(bytes.subspan(next, count))
                                      .finish()));
      } catch (const SftpError& error) {
        // Stops further sending, but WRITEs already in flight may still succeed and add to
        // acknowledged.
        send_failure = error;
        break;
      }
      // Recorded only after issue() has succeeded, so that the two deques stay in step.
      in_flight_lengths.push_back(count);
      next += count;
    }
    if (in_flight.empty()) break;
    SftpRequestTicket ticket = std::move(in_flight.front());
    std::size_t count = in_flight_lengths.front();
    in_flight.pop_front();
    in_flight_lengths.pop_front();
    // Later WRITEs are awaited even after a failure, so that none lands after
    // the caller has cut the file back to what was acknowledged.
    try {
      check_ok(co_await settle(std::move(ticket)));
      // Counting stops at the first failure, because a later success would lie beyond a gap.
      if (!failure) acknowledged += count;
    } catch (const SftpError& error) {
      if (!failure) failure = error;
    }
  }
  // A refused WRITE lies before the one that could not be sent, so it is the error reported when
  // both occurred.
  if (failure) throw SftpWriteError(*failure, acknowledged);
  if (send_failure) throw SftpWriteError(*send_failure, acknowledged);
}

// The room depends on the handle's length, so the packet suits only handles of that same length.
std::shared_ptr<SftpWritePacket> SftpSession::make_write_packet(std::string_view handle) const {
  std::size_t room = write_room(handle.size());
  if (room == 0) throw SftpError::limit_exceeded("handle trop long pour un paquet");
  return std::make_shared<SftpWritePacket>(handle.size(), room);
}

// Sends one WRITE without waiting; the ticket goes to settle_write(). The data must already be in
// packet->data(), and length must not exceed its capacity. Framing comes first because it
// determines the span into which add() writes the id. The transport is given the shared packet
// along with the bytes, which point into it.
SftpRequestTicket SftpSession::start_write(const std::shared_ptr<SftpWritePacket>& packet, std::string_view handle,
                                           std::uint64_t offset, std::size_t length) {
  packet->frame(handle, offset, length);
  std::span<std::uint8_t> bytes = packet->bytes();
  check_packet_size(bytes.size());
  SftpRequestTicket ticket = router_->add(bytes, true);
  if (!transport_->send_kept(packet, bytes)) throw router_->abandon(ticket);
  return ticket;
}

// Completes a start_write(): throws if the WRITE was refused, timed out or lost with the session.
asio::awaitable<void> SftpSession::settle_write(SftpRequestTicket ticket) {
  check_ok(co_await settle(std::move(ticket)));
}

// Requests still waiting fail with this error, unless the router already holds an earlier reason,
// which it keeps. The destructor calls this as well, so it may run more than once.
void SftpSession::close() {
  transport_->close();
  router_->fail_all(SftpError::io("session SFTP fermée"));
}

bool SftpSession::closed() const { return router_->closed(); }

}  // namespace velmar::ssh::sftp
