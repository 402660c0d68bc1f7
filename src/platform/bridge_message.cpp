#include "platform/bridge_message.hpp"

#include <string.h>

namespace velmar::platform {
namespace {

// The DOM builder, wiping the parser's own text buffer after each string: that buffer would otherwise keep the
// last secret read until it is freed.
class WipingDomBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  explicit WipingDomBuilder(Json& root) : json_sax_dom_parser(root, false) {}

  bool string(std::string& text) {
    bool kept = json_sax_dom_parser::string(text);
    runtime::wipe_text(text);
    return kept;
  }
  bool key(std::string& text) {
    bool kept = json_sax_dom_parser::key(text);
    runtime::wipe_text(text);
    return kept;
  }
};

}  // namespace

BridgeMessage read_bridge_message(std::span<char> text) {
  BridgeMessage message;
  WipingDomBuilder builder(message.value);
  bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  if (!text.empty()) ::explicit_bzero(text.data(), text.size());
  // Also from a tree left half-built by a syntax error, which is then dropped.
  if (message.value.is_object()) {
    auto call = message.value.find("call");
    if (call != message.value.end() && call->is_object()) {
      auto args = call->find("args");
      if (args != call->end()) message.secrets.take_from(*args);
    }
  }
  if (!parsed) message.value = nullptr;
  return message;
}

}  // namespace velmar::platform
