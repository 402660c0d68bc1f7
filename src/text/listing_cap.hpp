#pragma once
// The most one folder listing keeps, whatever the server sends, and the text of
// a listing given up past it: the SFTP and FTP listings share both.
#include <cstddef>
#include <string>

namespace velmar::text {

inline constexpr std::size_t kListingEntryCap = 1'000'000;
// Bytes of the names as the server sent them (with SFTP's long forms, with FTP's whole lines).
inline constexpr std::size_t kListingNameBytesCap = 128u << 20;

// "dossier trop grand (plus de {} entrées ou de {} Mio de noms), liste abandonnée"
std::string listing_cap_text(std::size_t entries, std::size_t name_bytes);

}  // namespace velmar::text
