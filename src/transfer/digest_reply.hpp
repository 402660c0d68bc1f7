#pragma once
// Reading the server's digest tool output (sha256sum or shasum): text the server decides.
#include <string>
#include <string_view>

namespace velmar::transfer {

// The 64 lower-case hex digits of the output's first word, or a CommandError
// "Réponse d'empreinte illisible.".
std::string parse_digest_reply(std::string_view output);

}  // namespace velmar::transfer
