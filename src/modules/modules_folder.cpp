/*
 * Turns slugs into paths under the modules folder and runs the page's commands on them. A command
 * that takes a slug validates it before building a path, and reports failure by throwing
 * CommandError. The enabled map is not cached here: a change reads the whole map from the store,
 * edits it and writes it back.
 */
#include "modules/modules_folder.hpp"

#include "modules/module_files.hpp"
#include "platform/folders.hpp"
#include "platform/kv_store.hpp"
#include "runtime/command_error.hpp"
#include "runtime/os_error.hpp"
#include "text/listing_order.hpp"
#include "text/text_codec.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace velmar::modules {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStoreFile = "modules.json";
constexpr std::string_view kPathRefused = "Chemin de fichier refusé.";

// Component by component, nothing resolved.
bool lies_under(const fs::path& path, const fs::path& folder) {
  // The path lies under the folder when the folder's components run out first. "/m/ab" is not
  // under "/m/a", which a plain text prefix would accept, and a folder lies under itself. A link
  // or ".." is not seen through, so the caller resolves both paths first where that matters.
  auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

}  // namespace

fs::path modules_dir() {
  auto data = platform::data_dir();
  if (!data) {
    throw CommandError("Dossier de données introuvable : ni XDG_DATA_HOME ni HOME ne désignent un dossier");
  }
  fs::path folder = *data / "modules";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    throw CommandError(fmt::format("Création du dossier des modules impossible : {}",
                                   runtime::os_error_text(error.value())));
  }
  return folder;
}

void validate_slug(std::string_view slug) {
  // The explicit length 3 keeps the NUL in the searched set; without it the literal would end
  // before that byte.
  if (slug.empty() || slug.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos || slug == "." ||
      slug == "..") {
    // The text cannot carry a NUL to the page: it shows as the symbol for one.
    std::string shown;
    for (char c : slug) shown += c == '\0' ? std::string("\u2400") : std::string(1, c);
    throw CommandError(fmt::format("Identifiant de module invalide : {}", shown));
  }
}

EnabledMap read_enabled_modules() {
  try {
    auto value = platform::get_or_load_store(kStoreFile)->get("enabled");
    if (!value || !value->is_object()) return {};
    EnabledMap map;
    for (const auto& [slug, enabled] : value->items()) {
      if (!enabled.is_boolean()) return {};
      map[slug] = enabled.get<bool>();
    }
    return map;
  } catch (const std::exception&) {
    return {};
  }
}

void write_enabled_modules(const EnabledMap& map) {
  std::shared_ptr<platform::KvStore> store;
  try {
    store = platform::get_or_load_store(kStoreFile);
  } catch (const std::exception& error) {
    throw CommandError(fmt::format("Ouverture du store impossible : {}", error.what()));
  }
  // The map iterates in no fixed order, so the members are sorted before they are inserted.
  std::vector<std::pair<std::string, bool>> members(map.begin(), map.end());
  std::sort(members.begin(), members.end(),
            [](const auto& a, const auto& b) { return text::bytes_less(a.first, b.first); });
  Json object = Json::object();
  for (auto& [slug, enabled] : members) object[slug] = enabled;
  store->set("enabled", std::move(object));
  try {
    store->save_now();
  } catch (const std::exception& error) {
    throw CommandError(fmt::format("Écriture du store impossible : {}", error.what()));
  }
}

Json module_set_enabled(const std::string& slug, bool enabled) {
  validate_slug(slug);
  // The write replaces the whole object, so the other modules' flags have to be read first.
  EnabledMap map = read_enabled_modules();
  map[slug] = enabled;
  write_enabled_modules(map);
  return nullptr;
}

Json modules_open_folder(const std::function<std::string(const std::string&)>& open_folder) {
  const std::string path = text::to_utf8_lossy(modules_dir().string());
  if (std::string error = open_folder(path); !error.empty()) {
    throw CommandError(fmt::format("Ouverture du dossier impossible : {}", error));
  }
  return nullptr;
}

Json module_delete(const std::string& slug) {
  validate_slug(slug);
  const fs::path folder = modules_dir() / slug;
  if (!lies_under(folder, modules_dir())) throw CommandError("Chemin de module refusé.");
  auto fail = [](int error_number) {
    throw CommandError(fmt::format("Suppression du module impossible : {}", runtime::os_error_text(error_number)));
  };
  struct stat own;
  // lstat describes the entry itself; stat would report a link to a folder as a plain folder, and
  // the link branch would never run.
  if (::lstat(folder.c_str(), &own) != 0) fail(errno);
  if (S_ISLNK(own.st_mode)) {
    // A linked module goes as the link; the folder it points to is the user's.
    struct stat target;
    // A dangling link fails here with ENOENT and a link to a file with ENOTDIR just below. `fail`
    // throws, so nothing after it runs.
    if (::stat(folder.c_str(), &target) != 0) fail(errno);
    if (!S_ISDIR(target.st_mode)) fail(ENOTDIR);
    std::error_code error;
    // remove answers false without an error when the link has vanished since lstat; that case is
    // reported as ENOENT.
    if (!fs::remove(folder, error)) fail(error ? error.value() : ENOENT);
  } else {
    if (!S_ISDIR(own.st_mode)) fail(ENOTDIR);
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) fail(error.value());
  }
  // The flag goes only once the folder is gone, so a failed deletion keeps it. A module put back
  // later under the same slug then starts disabled.
  EnabledMap map = read_enabled_modules();
  map.erase(slug);
  write_enabled_modules(map);
  return nullptr;
}

Json module_read_file(const std::string& slug, const std::string& file) {
  validate_slug(slug);
  // Refused on the text alone, before the disk is touched: an absolute `file` would make `folder /
  // file` drop the folder altogether. The search is for two dots anywhere, so a name such as
  // "a..js" is refused too.
  if (file.find("..") != std::string::npos || file.find('\0') != std::string::npos ||
      (!file.empty() && (file.front() == '/' || file.front() == '\\'))) {
    throw CommandError(std::string(kPathRefused));
  }
  const fs::path folder = modules_dir() / slug;
  const fs::path target = folder / file;
  std::error_code error;
  // Both sides are resolved before they are compared. A link inside the module that leads outside
  // it is refused, while a module folder that is itself a link still works, since its real path is
  // the reference.
  const fs::path real_folder = fs::canonical(folder, error);
  if (error) throw CommandError(fmt::format("Module introuvable : {}", runtime::os_error_text(error.value())));
  const fs::path real_target = fs::canonical(target, error);
  if (error) throw CommandError(fmt::format("Fichier introuvable : {}", runtime::os_error_text(error.value())));
  if (!lies_under(real_target, real_folder)) throw CommandError(std::string(kPathRefused));

  auto read = read_module_bytes(real_target, kModuleFileLimit);
  if (auto* failure = std::get_if<ReadFailure>(&read)) {
    if (failure->too_large) throw CommandError("Fichier de module trop volumineux (max 2 Mio).");
    throw CommandError(fmt::format("Lecture impossible : {}", failure->text));
  }
  return text::to_utf8_lossy(std::get<std::string>(read));
}

}  // namespace velmar::modules
