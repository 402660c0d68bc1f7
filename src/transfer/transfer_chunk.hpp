#pragma once
// The unit every transfer reads and writes.
#include <cstddef>

namespace velmar::transfer {

// 1 MiB.
inline constexpr std::size_t kChunkSize = 1024 * 1024;

}  // namespace velmar::transfer
