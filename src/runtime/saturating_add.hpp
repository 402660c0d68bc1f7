#pragma once
// A point in time `span` after `start`, held at the clock's end instead of overflowing: limits may be "forever".
#include <chrono>

namespace velmar::runtime {

inline std::chrono::steady_clock::time_point saturating_add(std::chrono::steady_clock::time_point start,
                                                            std::chrono::steady_clock::duration span) {
  if (span > std::chrono::steady_clock::time_point::max() - start) return std::chrono::steady_clock::time_point::max();
  return start + span;
}

}  // namespace velmar::runtime
