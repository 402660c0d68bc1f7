/*
 * Writes a byte count with the largest unit that leaves at least 1, dividing by 1024 per step.
 */
#include "transfer/byte_size.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace velmar::transfer {

std::string size_for_people(std::uint64_t bytes) {
  static constexpr std::array<std::string_view, 5> kUnits = {"o", "Ko", "Mo", "Go", "To"};
  if (bytes < 1024) return fmt::format("{} {}", bytes, kUnits[0]);
  auto value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 1;
  // Stops at the last unit, so 2^51 bytes read "2048.0 To" rather than running past the table.
  while (value >= 1024 && unit < kUnits.size() - 1) {
    value /= 1024;
    ++unit;
  }
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

}  // namespace velmar::transfer
