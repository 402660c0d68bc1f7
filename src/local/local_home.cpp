/*
 * Gives the home folder's path as JSON text, converted lossily when it is not UTF-8, or throws
 * CommandError.
 */
#include "local/local_commands.hpp"

#include "platform/folders.hpp"
#include "text/text_codec.hpp"

namespace velmar::local {

Json local_home_dir() {
  auto home = platform::home_dir();
  if (!home) throw CommandError("Impossible de trouver le dossier home");
  return text::to_utf8_lossy(home->native());
}

}  // namespace velmar::local
