#include "app/command_args.hpp"

#include <fmt/format.h>

namespace velmar::app {

CommandArgs::CommandArgs(std::string command, Json args) : command_(std::move(command)), args_(std::move(args)) {
  if (args_.is_null()) args_ = Json::object();
}

const Json* CommandArgs::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto found = args_.find(std::string(key));
  return found == args_.end() ? nullptr : &*found;
}

CommandError CommandArgs::missing_key(std::string_view key) const {
  return CommandError(fmt::format("command {} missing required key {}", command_, key));
}

CommandError CommandArgs::invalid(std::string_view key, const JsonReadError& error) const {
  return CommandError(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, error.what()));
}

}  // namespace velmar::app
