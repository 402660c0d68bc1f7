#pragma once
// The number that ends every connection id, SSH and FTP alike.
#include <cstdint>

namespace velmar::runtime {

// One counter for the whole process, starting at 1, so no two connections of one run share a number.
std::uint64_t next_connection_number();

}  // namespace velmar::runtime
