#pragma once
// Gathers a stream's output into chunks: a chunk goes once 16 ms pass without a new message,
// at once when more than 65,535 bytes wait, and whatever is left at the end. Terminals, script
// runs and live tails share it. The clock is the caller's, so tests step it.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::shell {

class OutputCoalescer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kChunkAbove = 65'535;
  static constexpr Clock::duration kQuiet = std::chrono::milliseconds(16);

  // Bytes of one message, received at `now`; answers the chunk to send at once when more than
  // kChunkAbove bytes wait.
  std::optional<std::string> add(std::string_view bytes, Clock::time_point now);
  // When the waiting bytes go if nothing more comes; nothing when none wait.
  std::optional<Clock::time_point> due() const;
  // The waiting bytes when they are due at `now`.
  std::optional<std::string> take_due(Clock::time_point now);
  // Everything waiting (the end of the stream).
  std::string take_all();
  bool empty() const { return buffer_.empty(); }

 private:
  std::string buffer_;
  Clock::time_point last_{};
};

}  // namespace velmar::shell
