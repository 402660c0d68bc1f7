#pragma once
// The secret arguments of one call, taken out of its JSON arguments as soon as the message is read, so that the
// argument tree handed on never holds a password or passphrase and the copy that remains is wiped when dropped.
#include "runtime/json_read.hpp"
#include "runtime/secret_text.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmar::runtime {

// The argument names under which the page sends a secret (connect commands, profile save).
inline constexpr std::array<std::string_view, 3> kSecretArgumentKeys = {"password", "keyPassphrase", "secret"};

class SecretArgs {
 public:
  // Moves each text member of `args` named in kSecretArgumentKeys here and erases it from `args`; a member of
  // another type stays, so that reading it reports the usual argument error.
  void take_from(Json& args);
  const SecretText* find(std::string_view key) const;
  bool empty() const { return held_.empty(); }

 private:
  std::vector<std::pair<std::string, SecretText>> held_;
};

}  // namespace velmar::runtime
