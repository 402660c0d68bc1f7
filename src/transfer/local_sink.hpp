#pragma once
// The local half of a download, shared by every protocol: "<target>.velmarpart"
// opened or resumed on the blocking pool without following a planted link or
// waiting on a FIFO, written through that pool in file order, and put in place
// over the target with the target's mode bits.
//
// A chunk that arrives ahead of the first byte not yet written waits, with its
// writer, until the bytes before it are written, so the partial never holds a
// hole and a resume can trust its length. Memory stays within the chunks the
// caller has in flight.
#include "runtime/reply_slot.hpp"
#include "transfer/local_file.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmar::transfer {

class LocalSink {
 public:
  // Opens the partial of `target`. With `resume`, a partial no longer than `limit`
  // (when known) keeps its bytes; it must be a regular file with one link. Otherwise
  // whatever has the partial's name is unlinked and a new file created exclusively,
  // with the target's mode. Throws TransferFailure.
  static asio::awaitable<std::unique_ptr<LocalSink>> open(asio::thread_pool& blocking, std::string target,
                                                          bool resume, std::optional<std::uint64_t> limit);

  LocalSink(const LocalSink&) = delete;
  LocalSink& operator=(const LocalSink&) = delete;

  const std::string& partial() const { return partial_; }
  // The bytes written without a gap: where the next chunk in order begins.
  std::uint64_t end() const { return end_; }
  bool stopped() const { return stopped_ || failure_.has_value(); }

  // Writes `bytes` at `offset` once everything before it is written; the bytes
  // stay the caller's and must stay valid until the call ends (a chunk ahead of
  // the prefix waits in its own buffer). Throws TransferFailure when the write
  // (or an earlier one) fails; returns without writing when the sink was stopped first.
  asio::awaitable<void> write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Releases every chunk still waiting, unwritten: for a download that ends early.
  void stop();
  // Gives the partial the target's mode and the source's modification time (seconds since 1970 UTC, when known),
  // so a later overwrite check compares the same file's times, and renames it over the target.
  asio::awaitable<void> put_in_place(std::optional<std::uint64_t> modified = std::nullopt);

  // Public for make_unique; use open().
  LocalSink(asio::thread_pool& blocking, std::string target, std::string partial, LocalFile file,
            std::optional<mode_t> mode, std::uint64_t end);

 private:
  // How a waiting chunk was let go: written, failed with a text, or dropped by stop().
  struct Release {
    bool written = false;
    std::string error;
  };
  using HeldSlot = runtime::ReplySlot<Release>;
  struct Held {
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<HeldSlot> slot;
  };

  asio::awaitable<void> write_through(std::span<const std::uint8_t> bytes);
  void release_all(const Release& release);

  asio::thread_pool& blocking_;
  std::string target_;
  std::string partial_;
  LocalFile file_;
  std::optional<mode_t> mode_;
  std::uint64_t end_;
  std::map<std::uint64_t, Held> held_;
  std::optional<std::string> failure_;
  bool stopped_ = false;
};

}  // namespace velmar::transfer
