#pragma once
// Reading one bridge message: {frame, call: {cmd, args}} as JSON text. The text may hold a password, so every
// buffer of it that we own is wiped once read, whatever the outcome, and the call's secret arguments leave the
// JSON tree for wiped holders before anything else looks at it.
#include "runtime/json_read.hpp"
#include "runtime/secret_args.hpp"

#include <span>

namespace velmar::platform {

struct BridgeMessage {
  Json value;  // null when the text is not JSON
  runtime::SecretArgs secrets;
};

// Parses `text`, takes the secrets out of the call's arguments and overwrites `text` with zeros.
BridgeMessage read_bridge_message(std::span<char> text);

}  // namespace velmar::platform
