/*
 * Keeps one buffer and the time of its last message: each add restarts the quiet period, and due
 * tells the caller when to come back with take_due.
 */
#include "shell/output_coalescer.hpp"

#include <utility>

namespace velmar::shell {

std::optional<std::string> OutputCoalescer::add(std::string_view bytes, Clock::time_point now) {
  buffer_.append(bytes);
  last_ = now;
  // 65,535 waiting bytes stay; one more sends them all.
  if (buffer_.size() > kChunkAbove) return take_all();
  return std::nullopt;
}

std::optional<OutputCoalescer::Clock::time_point> OutputCoalescer::due() const {
  if (buffer_.empty()) return std::nullopt;
  return last_ + kQuiet;
}

std::optional<std::string> OutputCoalescer::take_due(Clock::time_point now) {
  if (buffer_.empty() || now < last_ + kQuiet) return std::nullopt;
  return take_all();
}

std::string OutputCoalescer::take_all() { return std::exchange(buffer_, std::string()); }

}  // namespace velmar::shell
