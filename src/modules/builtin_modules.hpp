#pragma once
// The modules the program owns in the user's modules folder: one legacy
// module it removes, and the monitor it ships and keeps up to date.
#include <filesystem>
#include <span>
#include <string_view>

namespace velmar::modules {

struct LegacyModule {
  std::string_view folder;
  std::string_view id;  // the manifest id that marks the folder as ours
};

struct BuiltinModule {
  std::string_view folder;
  std::string_view manifest;  // "manifest.json", byte for byte
  std::string_view script;    // "main.js", byte for byte
};

std::span<const LegacyModule> legacy_modules();
std::span<const BuiltinModule> builtin_modules();

// The embedded files (generated from src/modules/builtin/monitor).
std::string_view monitor_manifest_bytes();
std::string_view monitor_script_bytes();

// Removes each legacy folder whose manifest carries exactly the legacy id; anything else stays.
void remove_legacy_modules(const std::filesystem::path& modules_folder);

// Whether the module in `folder` is missing, unreadable, of no readable version, or older than `stored_manifest`.
bool builtin_needs_install(const std::filesystem::path& folder, std::string_view stored_manifest);

// Installs or upgrades each built-in module: "main.js" first, then "manifest.json" only once main.js is in
// place, each replaced whole, so an interrupted install keeps the old version number and is retried at the
// next start. Other files in the folder stay. Never fails.
void install_builtin_modules(const std::filesystem::path& modules_folder);

}  // namespace velmar::modules
