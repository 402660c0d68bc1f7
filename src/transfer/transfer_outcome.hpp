#pragma once
// How a transfer ended, its cancellation marker and its one diagnostics line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::transfer {

inline constexpr std::string_view kCancelledMarker = "VELMAR_CANCELLED";

// A failure inside a transfer's body; what() is the answer's text.
struct TransferFailure {
  std::string text;
};

struct TransferOutcome {
  std::optional<std::uint64_t> bytes;  // set on success
  std::string error;                   // otherwise

  bool cancelled() const { return !bytes && error == kCancelledMarker; }
};

// Ok(12) or Err("text"), with quotes, backslashes and control characters escaped.
std::string debug_notation(const TransferOutcome& outcome);

// The answer of the command: the byte count, or a CommandError with the text.
std::uint64_t answer_of(const TransferOutcome& outcome);

}  // namespace velmar::transfer
