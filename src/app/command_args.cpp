/*
 * Turns one command call's JSON arguments into the values a handler asks for by key. The
 * constructor first lets the secret holder take its members out of the JSON, so secret reads try
 * the holder and then the JSON, while the other readers go straight to the JSON. Page paths pass
 * through the text codec to get their bytes back. A missing or unreadable argument ends as a
 * CommandError naming the key and the command.
 */
#include "app/command_args.hpp"

#include "text/text_codec.hpp"

#include <fmt/format.h>

namespace velmar::app {

CommandArgs::CommandArgs(std::string command, Json args, runtime::SecretArgs secrets)
    : command_(std::move(command)), args_(std::move(args)), secrets_(std::move(secrets)) {
  if (args_.is_null()) args_ = Json::object();
  secrets_.take_from(args_);
}

std::optional<runtime::SecretText> CommandArgs::secret(std::string_view key) const {
  if (const runtime::SecretText* held = secrets_.find(key)) return runtime::SecretText::copy_of(held->view());
  // Not a text (or absent): the ordinary reading answers null or the argument error.
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return convert<runtime::SecretText>(key, *value);
}

const Json* CommandArgs::find(std::string_view key) const {
  // Arguments that are not an object, such as an array, hold no keys: required readers then report
  // the key as missing.
  if (!args_.is_object()) return nullptr;
  auto found = args_.find(std::string(key));
  return found == args_.end() ? nullptr : &*found;
}

std::string path_bytes_from_page(std::string_view text) { return text::encode_text(text); }

void check_remote_path_bytes(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    throw CommandError("Chemin distant refusé : il contient un caractère nul.");
  }
}

std::string CommandArgs::remote_path(std::string_view key) const {
  std::string path = path_bytes_from_page(required<std::string>(key));
  check_remote_path_bytes(path);
  return path;
}

std::optional<std::string> CommandArgs::optional_remote_path(std::string_view key) const {
  auto text = optional<std::string>(key);
  if (!text) return std::nullopt;
  std::string path = path_bytes_from_page(*text);
  check_remote_path_bytes(path);
  return path;
}

std::string CommandArgs::local_path(std::string_view key) const { return path_bytes_from_page(required<std::string>(key)); }

std::uint64_t CommandArgs::channel(std::string_view key) const {
  static constexpr std::string_view kPrefix = "__CHANNEL__:";
  auto text = required<std::string>(key);
  // The start is clamped because substr throws past the end; a text shorter than the prefix leaves
  // no digits and is refused below.
  std::string_view digits = std::string_view(text).substr(std::min(text.size(), kPrefix.size()));
  // Nineteen digits at most keep stoull in range: 9999999999999999999 is still below 2^64, about
  // 1.8e19.
  bool valid = text.starts_with(kPrefix) && !digits.empty() && digits.size() <= 19 &&
               digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!valid) throw invalid(key, JsonReadError(fmt::format("string \"{}\", expected a channel", text)));
  return std::stoull(std::string(digits));
}

CommandError CommandArgs::missing_key(std::string_view key) const {
  return CommandError(fmt::format("command {} missing required key {}", command_, key));
}

CommandError CommandArgs::invalid(std::string_view key, const JsonReadError& error) const {
  return CommandError(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, error.what()));
}

}  // namespace velmar::app
