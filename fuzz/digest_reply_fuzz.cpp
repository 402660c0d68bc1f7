// The digest tool's output, as the server prints it: 64 lower-case hex digits, or the one refusal text.
#include "runtime/command_error.hpp"
#include "transfer/digest_reply.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string digest;
  try {
    digest = velmar::transfer::parse_digest_reply(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const velmar::CommandError& error) {
    if (std::string_view(error.what()) != "Réponse d'empreinte illisible.") std::abort();
    return 0;
  }
  if (digest.size() != 64) std::abort();
  for (char c : digest) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
  }
  return 0;
}
