#pragma once
// A secret as the program holds it (a password, a passphrase, a stored secret): one owner, its bytes overwritten
// with zeros when it is dropped or moved from.
#include "runtime/json_read.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace velmar::runtime {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string&& text);
  static SecretText copy_of(std::string_view text);
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText();

  std::string_view view() const { return text_; }
  // NUL-terminated, for C interfaces that take the secret as a string.
  const char* c_str() const { return text_.c_str(); }
  bool empty() const { return text_.empty(); }
  std::size_t size() const { return text_.size(); }

 private:
  std::string text_;
};

// Overwrites every byte of `text`'s buffer, its spare capacity included, then empties it.
void wipe_text(std::string& text);

}  // namespace velmar::runtime

namespace velmar {

// A command argument read straight into a wiped holder.
template <>
struct JsonReader<runtime::SecretText> {
  static runtime::SecretText read(const Json& value) { return runtime::SecretText(read_json<std::string>(value)); }
};

}  // namespace velmar
