/*
 * Pairs each reply in one SFTP session's byte stream with the coroutine that waits for it. add()
 * files a request in pending_ under its id and queues a deadline; on_bytes() feeds the decoder,
 * whose frames reach on_frame(), which takes the entry out and sets its slot. A timer coroutine
 * calls expire_overdue(), and fail_all() empties the table when the session ends. These three
 * remove an entry under mutex_ before setting its slot, so whichever comes first settles the
 * request and the others no longer find it.
 */
#include "ssh/sftp/sftp_request_router.hpp"

#include "runtime/saturating_add.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <cstring>
#include <type_traits>

namespace velmar::ssh::sftp {

using Clock = std::chrono::steady_clock;

// One timer per session, touched only on its strand.
struct SftpRequestRouter::Expiry {
  // The strand is declared before the timer because the timer is built on it.
  explicit Expiry(const asio::any_io_executor& executor) : strand(asio::make_strand(executor)), timer(strand) {}
  asio::strand<asio::any_io_executor> strand;
  asio::steady_timer timer;
};

namespace {

// Wakes at the earliest deadline. Requests made later all end later than the
// wake-up time chosen, so the timer never needs to be moved earlier.
asio::awaitable<void> expiry_loop(std::weak_ptr<SftpRequestRouter> weak, std::shared_ptr<asio::steady_timer> timer) {
  for (;;) {
    Clock::time_point next;
    {
      // The router is locked only inside this block. Holding it across the wait would keep it
      // alive for as long as the loop runs.
      std::shared_ptr<SftpRequestRouter> router = weak.lock();
      if (!router || router->closed()) co_return;
      next = router->expire_overdue(Clock::now());
    }
    timer->expires_at(next);
    asio::error_code ignored;
    // The wait ends at the deadline or by stop_expiry()'s cancel, and both lead back to the check
    // above, so the error code is not needed.
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
}

// Stores the id big-endian after the 4-byte length and the type byte: id 258 becomes 0, 0, 1, 2 at
// offsets 5 to 8. The packet must hold at least 9 bytes.
void write_id(std::span<std::uint8_t> packet, std::uint32_t id) {
  packet[kRequestIdOffset] = static_cast<std::uint8_t>(id >> 24);
  packet[kRequestIdOffset + 1] = static_cast<std::uint8_t>(id >> 16);
  packet[kRequestIdOffset + 2] = static_cast<std::uint8_t>(id >> 8);
  packet[kRequestIdOffset + 3] = static_cast<std::uint8_t>(id);
}

}  // namespace

std::shared_ptr<SftpRequestRouter> SftpRequestRouter::create(asio::any_io_executor executor, Clock::duration timeout,
                                                             std::weak_ptr<SftpTransport> transport) {
  // The constructor is private, so make_shared cannot reach it. The loop receives only a weak
  // pointer to the router, while the aliasing pointer below keeps the whole Expiry alive, strand
  // included.
  std::shared_ptr<SftpRequestRouter> router(new SftpRequestRouter(executor, timeout, std::move(transport)));
  // The loop owns the timer so that it may outlive the router.
  auto timer = std::shared_ptr<asio::steady_timer>(router->expiry_, &router->expiry_->timer);
  asio::co_spawn(router->expiry_->strand, expiry_loop(router, std::move(timer)), asio::detached);
  return router;
}

SftpRequestRouter::SftpRequestRouter(asio::any_io_executor executor, Clock::duration timeout,
                                     std::weak_ptr<SftpTransport> transport)
    : executor_(std::move(executor)),
      timeout_(timeout),
      transport_(std::move(transport)),
      expiry_(std::make_shared<Expiry>(executor_)) {}

SftpRequestRouter::~SftpRequestRouter() { stop_expiry(); }

// A steady_timer may not be used from two threads at once, so the cancel is posted to the strand
// the loop runs on. The lambda holds its own reference to the Expiry because the destructor calls
// this too.
void SftpRequestRouter::stop_expiry() {
  asio::post(expiry_->strand, [expiry = expiry_] { expiry->timer.cancel(); });
}

// Must run before the packet is sent: it writes the id into the bytes, and a reply that arrives
// before the entry exists would be dropped. With a fixed id the packet is left untouched, since
// INIT has its version field where the id would go. After id 4294967295 the counter gives 0, which
// is skipped, then 1.
SftpRequestTicket SftpRequestRouter::add(std::span<std::uint8_t> packet, bool wait, std::optional<SftpReadTarget> read,
                                         std::optional<std::uint32_t> fixed_id) {
  SftpRequestTicket ticket;
  if (wait) ticket.slot = runtime::make_reply_slot<SftpOutcome>(executor_);
  std::lock_guard lock(mutex_);
  if (close_error_) throw *close_error_;
  if (fixed_id) {
    ticket.id = *fixed_id;
  } else {
    // Ids wrap after 2^32 requests; skip 0 (the VERSION reply's) and any still pending.
    do {
      ticket.id = next_id_++;
    } while (ticket.id == 0 || pending_.contains(ticket.id));
    write_id(packet, ticket.id);
  }
  // Ids can come round again but sequences do not, so a deadline or ticket left from an older
  // request cannot touch a newer one with the same id.
  ticket.sequence = next_sequence_++;
  drop_finished_deadlines();
  pending_[ticket.id] = Pending{ticket.sequence, ticket.slot, std::move(read)};
  // The clock is read under the mutex, which keeps the deque sorted by time.
  deadlines_.push_back(Deadline{runtime::saturating_add(Clock::now(), timeout_), ticket.id, ticket.sequence});
  return ticket;
}

// Removes the entry only if it is still this ticket's. A session that has already closed reports
// its own reason instead of the general one.
SftpError SftpRequestRouter::abandon(const SftpRequestTicket& ticket) {
  std::lock_guard lock(mutex_);
  auto found = pending_.find(ticket.id);
  if (found != pending_.end() && found->second.sequence == ticket.sequence) pending_.erase(found);
  return close_error_ ? *close_error_ : SftpError::io("connexion SFTP fermée");
}

// Pops answered deadlines from the front only and stops at the first live one; finished ones
// behind it wait their turn.
void SftpRequestRouter::drop_finished_deadlines() {
  while (!deadlines_.empty()) {
    auto found = pending_.find(deadlines_.front().id);
    if (found != pending_.end() && found->second.sequence == deadlines_.front().sequence) return;
    deadlines_.pop_front();
  }
}

void SftpRequestRouter::fail_all(const SftpError& error) {
  std::unordered_map<std::uint32_t, Pending> failed;
  SftpError reported = error;
  {
    std::lock_guard lock(mutex_);
    if (!close_error_) close_error_ = error;
    reported = *close_error_;
    failed.swap(pending_);
    deadlines_.clear();
  }
  // The slots are set after the mutex is released, so nothing that set() runs can meet it locked.
  for (auto& [id, entry] : failed) {
    if (entry.slot) entry.slot->set(SftpOutcome{reported, {}});
  }
  stop_expiry();
}

bool SftpRequestRouter::closed() const {
  std::lock_guard lock(mutex_);
  return close_error_.has_value();
}

std::size_t SftpRequestRouter::pending_count() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

std::uint64_t SftpRequestRouter::requests_made() const {
  std::lock_guard lock(mutex_);
  return next_sequence_ - 1;
}

// With a 30 s limit and requests made at 0 s and 10 s, a call at 30 s fails the first and answers
// 40 s. With nothing pending it answers now plus the limit, which no later request can undercut.
Clock::time_point SftpRequestRouter::expire_overdue(Clock::time_point now) {
  std::vector<std::shared_ptr<SftpReplySlot>> overdue;
  Clock::time_point next;
  {
    std::lock_guard lock(mutex_);
    drop_finished_deadlines();
    while (!deadlines_.empty() && deadlines_.front().when <= now) {
      auto found = pending_.find(deadlines_.front().id);
      if (found != pending_.end() && found->second.sequence == deadlines_.front().sequence) {
        if (found->second.slot) overdue.push_back(std::move(found->second.slot));
        pending_.erase(found);
      }
      deadlines_.pop_front();
      drop_finished_deadlines();
    }
    next = deadlines_.empty() ? runtime::saturating_add(now, timeout_) : deadlines_.front().when;
  }
  for (auto& slot : overdue) slot->set(SftpOutcome{SftpError::timeout(), {}});
  return next;
}

void SftpRequestRouter::on_bytes(std::span<const std::uint8_t> bytes) {
  try {
    decoder_.feed(bytes, [this](std::span<const std::uint8_t> frame) { on_frame(frame); });
  } catch (const SftpError& broken) {
    // The frames can no longer be told apart: the session is lost.
    fail_all(broken);
    // The close is posted so that it runs outside this call from the transport.
    asio::post(executor_, [weak = transport_] {
      if (auto transport = weak.lock()) transport->close();
    });
  } catch (const std::exception& failure) {
    fail_all(SftpError::io(failure.what()));
  }
}

void SftpRequestRouter::on_closed(const std::string& reason) {
  fail_all(SftpError::io(reason.empty() ? std::string("connexion SFTP fermée")
                                        : fmt::format("connexion SFTP fermée : {}", reason)));
}

void SftpRequestRouter::on_frame(std::span<const std::uint8_t> frame) {
  std::optional<SftpReplyView> view;
  std::optional<SftpError> malformed;
  try {
    view = decode_reply(frame);
  } catch (const SftpError& error) {
    malformed = error;
  }
  // A malformed body fails just its own request, provided the id can still be read; the frames
  // after it are handled as usual.
  std::optional<std::uint32_t> id = view ? std::optional<std::uint32_t>(view->id) : frame_request_id(frame);
  if (!id) return;  // nothing to match it with

  Pending entry;
  {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(*id);
    if (found == pending_.end()) return;  // an abandoned or unknown request: dropped
    entry = std::move(found->second);
    pending_.erase(found);
  }
  SftpOutcome outcome;
  if (malformed) {
    outcome.error = std::move(malformed);
  } else {
    try {
      outcome = make_outcome(*view, entry);
    } catch (const SftpError& error) {
      outcome = SftpOutcome{error, {}};
    }
  }
  if (entry.slot) entry.slot->set(std::move(outcome));
}

// The view points into the frame, which is valid only during the callback, so data is copied out
// here.
SftpOutcome SftpRequestRouter::make_outcome(SftpReplyView& view, Pending& entry) {
  if (auto* data = std::get_if<SftpDataReply>(&view.body)) {
    // This check also bounds the memcpy below: a READ for 32768 bytes answered with 40000 is
    // refused before anything is written. Whoever fills in the target must ensure that position +
    // length fits the buffer.
    if (entry.read && data->data.size() > entry.read->length) {
      throw SftpError::unexpected_behavior(
          fmt::format("{} octets reçus pour une lecture de {}", data->data.size(), entry.read->length));
    }
    if (entry.read && entry.read->buffer) {
      if (!data->data.empty()) {
        std::memcpy(entry.read->buffer->data() + entry.read->position, data->data.data(), data->data.size());
      }
      return SftpOutcome{std::nullopt, SftpPlacedData{data->data.size()}};
    }
    return SftpOutcome{std::nullopt, SftpOwnedData{std::vector<std::uint8_t>(data->data.begin(), data->data.end())}};
  }
  if (auto* extended = std::get_if<SftpExtendedReply>(&view.body)) {
    return SftpOutcome{std::nullopt,
                       SftpOwnedExtendedReply{std::vector<std::uint8_t>(extended->data.begin(), extended->data.end())}};
  }
  return std::visit(
      [](auto&& body) -> SftpOutcome {
        using Body = std::decay_t<decltype(body)>;
        // SftpReply has no alternative for these two view types, so the conversion in the other
        // branch would not compile for them.
        if constexpr (std::is_same_v<Body, SftpDataReply> || std::is_same_v<Body, SftpExtendedReply>) {
          return SftpOutcome{};  // handled above
        } else {
          return SftpOutcome{std::nullopt, SftpReply(std::move(body))};
        }
      },
      std::move(view.body));
}

}  // namespace velmar::ssh::sftp
