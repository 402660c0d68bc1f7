#pragma once
// The answer to one bridge call. WebKit's reply may be returned once only: a second return uses a freed object.
// The first answer wins, any later one is dropped with a diagnostic line, and a call that no handler answered is
// answered with an error when its last holder lets go, so the page's promise always settles.
#include "runtime/json_read.hpp"

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>

namespace velmar::platform {

class BridgeReply {
 public:
  // Takes its own references. MainThread.
  BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~BridgeReply();
  BridgeReply(const BridgeReply&) = delete;
  BridgeReply& operator=(const BridgeReply&) = delete;

  // True for the first caller only, from any thread; that caller then delivers with `send`.
  bool claim();
  // Returns the envelope {ok, value} or {ok: false, error} to the page. MainThread, after a successful claim.
  void send(bool ok, const Json& value);

  // The command's name for diagnostics, once the message is read. Before the reply is shared.
  void name_call(std::string name) { call_name_ = std::move(name); }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string call_name_ = "(illisible)";
  std::atomic<bool> claimed_ = false;
};

}  // namespace velmar::platform
