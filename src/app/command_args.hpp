#pragma once
// Argument binding for commands: values read by key, with the bridge's own
// error texts ("command {} missing required key {}",
// "invalid args `{}` for command `{}`: {}").
#include "runtime/command_error.hpp"
#include "runtime/json_read.hpp"
#include "runtime/secret_args.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmar::app {

class CommandArgs {
 public:
  // Secret members still in `args` are taken out into wiped holders too.
  CommandArgs(std::string command, Json args, runtime::SecretArgs secrets = {});

  const std::string& command() const { return command_; }
  const Json& raw() const { return args_; }

  // Missing key (or null for a non-optional type) is an argument error.
  template <class T>
  T required(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr) throw missing_key(key);
    return convert<T>(key, *value);
  }

  // A path as the page names it, back to its bytes (names that are not UTF-8 travel
  // through the raw-byte mapping). A remote path holding NUL is refused here: the
  // server would take the request for a malformed packet and drop the session.
  std::string remote_path(std::string_view key) const;
  std::optional<std::string> optional_remote_path(std::string_view key) const;
  std::string local_path(std::string_view key) const;

  // A page channel passed as "__CHANNEL__:<id>": its id. It belongs to the calling window.
  std::uint64_t channel(std::string_view key) const;

  // Absent or null gives nullopt.
  template <class T>
  std::optional<T> optional(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return convert<T>(key, *value);
  }

 private:
  const Json* find(std::string_view key) const;
  CommandError missing_key(std::string_view key) const;
  CommandError invalid(std::string_view key, const JsonReadError& error) const;

  template <class T>
  T convert(std::string_view key, const Json& value) const {
    try {
      return read_json<T>(value);
    } catch (const JsonReadError& error) {
      throw invalid(key, error);
    }
  }

  std::optional<runtime::SecretText> secret(std::string_view key) const;

  std::string command_;
  Json args_;
  runtime::SecretArgs secrets_;
};

// A secret argument comes from its wiped holder, as a wiped copy.
template <>
inline std::optional<runtime::SecretText> CommandArgs::optional<runtime::SecretText>(std::string_view key) const {
  return secret(key);
}
template <>
inline runtime::SecretText CommandArgs::required<runtime::SecretText>(std::string_view key) const {
  if (const runtime::SecretText* held = secrets_.find(key)) return runtime::SecretText::copy_of(held->view());
  const Json* value = find(key);
  if (value == nullptr) throw missing_key(key);
  return convert<runtime::SecretText>(key, *value);
}

// The same two steps for paths read inside a larger argument.
std::string path_bytes_from_page(std::string_view text);
void check_remote_path_bytes(std::string_view path);

}  // namespace velmar::app
