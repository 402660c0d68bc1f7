#pragma once
// Argument binding for commands: values read by key, with the bridge's own
// error texts ("command {} missing required key {}",
// "invalid args `{}` for command `{}`: {}").
#include "runtime/command_error.hpp"
#include "runtime/json_read.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmar::app {

class CommandArgs {
 public:
  CommandArgs(std::string command, Json args);

  const std::string& command() const { return command_; }
  const Json& raw() const { return args_; }

  // Missing key (or null for a non-optional type) is an argument error.
  template <class T>
  T required(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr) throw missing_key(key);
    return convert<T>(key, *value);
  }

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

  std::string command_;
  Json args_;
};

}  // namespace velmar::app
