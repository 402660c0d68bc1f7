#pragma once
// The lossless text codec of the editors: file bytes become UTF-8 text in
// which every byte that is not part of a well-formed character is carried by
// the raw-byte character U+E000 + byte, and back again on save.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::text {

// Any bytes to well-formed UTF-8. A well-formed character that itself lies in
// U+E000..U+E0FF is carried as its three raw bytes, so that
// encode_text(decode_text(b)) == b for every byte string b.
std::string decode_text(std::string_view bytes);

// Text back to bytes: each raw-byte character U+E000..U+E0FF becomes its one
// byte; everything else is copied as it stands.
std::string encode_text(std::string_view text);

// A file name's bytes as the page sees them: decode_text, so a name that is not
// UTF-8 (Latin-1 on a legacy server) comes back byte for byte through
// encode_text. Nothing for a name whose own characters lie in U+E000..U+E0FF:
// it would read as raw bytes, and two entries could show as one.
std::optional<std::string> name_for_page(std::string_view bytes);

// Any bytes to well-formed UTF-8 for display: each bad sequence (as a
// validator reports it) becomes one U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace velmar::text
