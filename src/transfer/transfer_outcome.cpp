/*
 * Turns a finished transfer's outcome into a diagnostics text or into the command's answer; in
 * both, a set byte count wins over the error text.
 */
#include "transfer/transfer_outcome.hpp"

#include "runtime/command_error.hpp"

#include <fmt/format.h>

namespace velmar::transfer {

std::string debug_notation(const TransferOutcome& outcome) {
  if (outcome.bytes) return fmt::format("Ok({})", *outcome.bytes);
  std::string quoted = "\"";
  for (char c : outcome.error) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          quoted += fmt::format("\\u{{{:x}}}", byte);
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return fmt::format("Err({})", quoted);
}

std::uint64_t answer_of(const TransferOutcome& outcome) {
  if (!outcome.bytes) throw CommandError(outcome.error);
  return *outcome.bytes;
}

}  // namespace velmar::transfer
