/*
 * Moves secret text members out of a call's JSON into wiping holders, looked up later by key.
 */
#include "runtime/secret_args.hpp"

#include <algorithm>

namespace velmar::runtime {

void SecretArgs::take_from(Json& args) {
  if (!args.is_object()) return;
  for (std::string_view key : kSecretArgumentKeys) {
    auto found = args.find(std::string(key));
    if (found == args.end() || !found->is_string()) continue;
    // The holder wipes what a short text leaves in the string's inline buffer.
    SecretText secret(std::move(found->get_ref<std::string&>()));
    args.erase(found);
    // A later value replaces the one held under the same key, so find has a single match.
    std::erase_if(held_, [key](const auto& item) { return item.first == key; });
    held_.emplace_back(std::string(key), std::move(secret));
  }
}

const SecretText* SecretArgs::find(std::string_view key) const {
  auto found = std::find_if(held_.begin(), held_.end(), [key](const auto& item) { return item.first == key; });
  // The pointer is into held_ and may dangle after another take_from.
  return found == held_.end() ? nullptr : &found->second;
}

}  // namespace velmar::runtime
