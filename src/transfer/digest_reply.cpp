/*
 * Takes the first word of the digest tool's output and accepts it only as 64 hex digits, turned to
 * lower case so that it can be compared as text with hash_local_file's result. Whatever follows
 * that word is ignored.
 */
#include "transfer/digest_reply.hpp"

#include "runtime/command_error.hpp"
#include "text/unicode_space.hpp"

namespace velmar::transfer {

std::string parse_digest_reply(std::string_view output) {
  std::string_view word = text::first_word(output);
  if (word.size() != 64) throw CommandError("Réponse d'empreinte illisible.");
  std::string digest;
  digest.reserve(64);
  for (char c : word) {
    if (c >= '0' && c <= '9') {
      digest += c;
    } else if (c >= 'a' && c <= 'f') {
      digest += c;
    } else if (c >= 'A' && c <= 'F') {
      digest += static_cast<char>(c - 'A' + 'a');
    } else {
      throw CommandError("Réponse d'empreinte illisible.");
    }
  }
  return digest;
}

}  // namespace velmar::transfer
