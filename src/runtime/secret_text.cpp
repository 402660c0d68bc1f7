#include "runtime/secret_text.hpp"

#include <string.h>

namespace velmar::runtime {

void wipe_text(std::string& text) {
  // Growing to the capacity never reallocates; it makes the spare bytes part
  // of the text so that they can be cleared too.
  text.resize(text.capacity());
  ::explicit_bzero(text.data(), text.size());
  text.clear();
}

SecretText::SecretText(std::string&& text) : text_(std::move(text)) {
  // A short text was copied out of the source's inline buffer, not moved.
  wipe_text(text);
}

SecretText SecretText::copy_of(std::string_view text) { return SecretText(std::string(text)); }

SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipe_text(other.text_); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe_text(text_);
    text_ = std::move(other.text_);
    wipe_text(other.text_);
  }
  return *this;
}

SecretText::~SecretText() { wipe_text(text_); }

}  // namespace velmar::runtime
