#pragma once
// Text shown to the user with its invisible format characters made visible. Bidirectional controls (U+202E
// and the like) and zero-width characters let a name pass for another ("gpj.exe" shown as "exe.jpg"); shown as
// "<U+202E>", they deceive no one.
#include <string>
#include <string_view>

namespace velmar::text {

// Every format character (Unicode category Cf) of valid UTF-8 replaced by "<U+XXXX>"; other text unchanged.
std::string with_invisibles_escaped(std::string_view utf8);

}  // namespace velmar::text
