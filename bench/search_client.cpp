// Runs one remote search through our `search_start` handler several times on one open connection and prints the
// medians of the times from the start to the first "search:hit" and to "search:done". Used by bench/search.sh.
// Usage: search_client HOST PORT USER KEY_FILE KNOWN_HOSTS ROOT names|content PATTERN plain|regex RUNS
// Prints: DONE_MS FIRST_HIT_MS TOTAL REASON (the last run's total and reason)
// Or: search_client --line names|content PATTERN ROOT, which prints the command line the server is sent.
#include "bench_connection.hpp"
#include "search/search_request.hpp"
#include "search/search_runner.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the events of one search say, and when they came.
class RecordingSink {
 public:
  velmar::search::SearchEvents events() {
    return [this](std::string_view event, const velmar::Json& payload) {
      const auto now = Clock::now();
      std::lock_guard lock(mutex_);
      if (event == "search:hit" && !first_hit_) first_hit_ = now;
      if (event == "search:done" || event == "search:error") {
        done_ = now;
        ending_ = payload;
        ending_["event"] = event;
        ended_.notify_all();
      }
    };
  }
  void reset() {
    std::lock_guard lock(mutex_);
    first_hit_.reset();
    done_.reset();
  }
  // Waits for the ending; its payload with the event's name.
  velmar::Json wait() {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_for(lock, std::chrono::minutes(5), [this] { return done_.has_value(); })) {
      throw std::runtime_error("no ending within 5 min");
    }
    return ending_;
  }
  std::optional<Clock::time_point> first_hit() const { return first_hit_; }
  std::optional<Clock::time_point> done() const { return done_; }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  std::optional<Clock::time_point> first_hit_;
  std::optional<Clock::time_point> done_;
  velmar::Json ending_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmar;
  if (argc == 5 && std::string(argv[1]) == "--line") {
    std::printf("%s\n", search::build_search_command(argv[3], argv[4], std::string(argv[2]) == "content", false).c_str());
    return 0;
  }
  if (argc != 11) {
    std::fprintf(stderr, "usage: %s HOST PORT USER KEY_FILE KNOWN_HOSTS ROOT names|content PATTERN plain|regex RUNS\n",
                 argv[0]);
    return 2;
  }
  bench::BenchConnection bench(argv);
  search::SearchRequest request;
  request.root = argv[6];
  request.content = std::string(argv[7]) == "content";
  request.pattern = argv[8];
  if (std::string(argv[9]) == "plain") request.plain = request.pattern;
  const int runs = std::stoi(argv[10]);
  try {
    request.connection_id = bench.connect();
    search::SearchRegistry registry;
    RecordingSink sink;
    std::vector<double> done_ms;
    std::vector<double> first_ms;
    Json ending;
    for (int i = 0; i < runs; ++i) {
      sink.reset();
      const auto started = Clock::now();
      bench.run(search::search_start(bench.pool(), registry, sink.events(), {}, request));
      ending = sink.wait();
      if (ending["event"] != "search:done") throw std::runtime_error(ending.dump());
      done_ms.push_back(ms_between(started, *sink.done()));
      if (sink.first_hit()) first_ms.push_back(ms_between(started, *sink.first_hit()));
    }
    std::printf("%.2f %.2f %llu %s\n", median(done_ms), median(first_ms),
                static_cast<unsigned long long>(ending["total"].get<std::uint64_t>()),
                ending["reason"].get<std::string>().c_str());
    bench.close(std::chrono::seconds(5));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
