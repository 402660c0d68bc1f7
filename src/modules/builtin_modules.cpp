/*
 * Keeps the modules folder in step with the modules built into the program: it removes folders
 * left under legacy names and writes built-in modules that are absent or outdated. Both decisions
 * rest on the manifest.json found on disk, read through the same tolerant helpers, where anything
 * unusable counts as no manifest. That outcome spares a legacy folder but triggers an install for
 * a built-in one.
 */
#include "modules/builtin_modules.hpp"

#include "modules/module_files.hpp"
#include "text/text_codec.hpp"
#include "text/version.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velmar::modules {

namespace fs = std::filesystem;

namespace {

// A manifest's top-level object, or nothing for anything unreadable, not UTF-8, not JSON or not an object.
std::optional<nlohmann::json> manifest_object(std::string_view bytes) {
  // The lossy conversion alters bytes that are not valid UTF-8, so any difference means the
  // manifest is rejected.
  if (text::to_utf8_lossy(bytes) != bytes) return std::nullopt;
  // With exceptions turned off, a syntax error yields a discarded value, tested on the next line.
  auto value = nlohmann::json::parse(bytes, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::optional<nlohmann::json> installed_manifest(const fs::path& folder) {
  auto read = read_module_bytes(folder / "manifest.json", kManifestLimit);
  if (!std::holds_alternative<std::string>(read)) return std::nullopt;
  return manifest_object(std::get<std::string>(read));
}

std::optional<std::string> text_member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::span<const LegacyModule> legacy_modules() {
  static constexpr LegacyModule kLegacy[] = {{"vps-monitor", "com.velmar.moniteur-vps"}};
  return kLegacy;
}

std::span<const BuiltinModule> builtin_modules() {
  // The returned span points into this static array, so it stays valid after the call.
  static const BuiltinModule kBuiltin[] = {{"monitor", monitor_manifest_bytes(), monitor_script_bytes()}};
  return kBuiltin;
}

void remove_legacy_modules(const fs::path& modules_folder) {
  for (const LegacyModule& legacy : legacy_modules()) {
    const fs::path folder = modules_folder / std::string(legacy.folder);
    auto manifest = installed_manifest(folder);
    // A missing or non-text id is an empty optional, which never equals the expected id, so a
    // folder that merely shares the name is kept.
    if (!manifest || text_member(*manifest, "id") != legacy.id) continue;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

bool builtin_needs_install(const fs::path& folder, std::string_view stored_manifest) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return true;
  auto manifest = installed_manifest(folder);
  if (!manifest) return true;
  auto installed = text_member(*manifest, "version");
  if (!installed) return true;
  auto stored = manifest_object(stored_manifest);
  std::string stored_version = stored ? text_member(*stored, "version").value_or("") : "";
  // The stored version must be newer: stored 1.3.0 over installed 1.2.0 installs, equal versions
  // do not.
  return text::version_newer(text::parse_version(stored_version), text::parse_version(*installed));
}

void install_builtin_modules(const fs::path& modules_folder) {
  for (const BuiltinModule& module : builtin_modules()) {
    const fs::path folder = modules_folder / std::string(module.folder);
    if (!builtin_needs_install(folder, module.manifest)) continue;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) continue;
    // The manifest goes last because its version marks the install as done; if the script fails to
    // write, the manifest is left alone and the next call tries again.
    if (!replace_file_durably(folder / "main.js", module.script)) continue;
    replace_file_durably(folder / "manifest.json", module.manifest);
  }
}

}  // namespace velmar::modules
