/*
 * One atomic step reads and advances the counter, so threads calling together get different
 * numbers.
 */
#include "runtime/connection_number.hpp"

#include <atomic>

namespace velmar::runtime {

namespace {
std::atomic<std::uint64_t> connection_counter{1};
}

std::uint64_t next_connection_number() { return connection_counter.fetch_add(1); }

}  // namespace velmar::runtime
