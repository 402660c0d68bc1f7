#pragma once
// The median wall time of several runs of one step, for the bench clients.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace velmar::bench {

// Runs `once` `runs` times and returns the median in milliseconds.
inline double median_ms(int runs, const std::function<void()>& once) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto started = std::chrono::steady_clock::now();
    once();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace velmar::bench
