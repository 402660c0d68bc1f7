/*
 * Words the abandoned-listing message, shifting bytes right by 20 so that 134217728 reads as 128
 * Mio.
 */
#include "text/listing_cap.hpp"

#include <fmt/format.h>

namespace velmar::text {

std::string listing_cap_text(std::size_t entries, std::size_t name_bytes) {
  return fmt::format("dossier trop grand (plus de {} entrées ou de {} Mio de noms), liste abandonnée", entries,
                     name_bytes >> 20);
}

}  // namespace velmar::text
