/*
 * Scans the modules folder, reads each module's manifest and gives the page one record per folder,
 * sorted by name. A manifest that cannot be read or parsed becomes an entry with an error instead
 * of ending the scan. The enabled map is read once, before the scan, so all entries of one listing
 * come from the same state of the store.
 */
#include "modules/modules_list.hpp"

#include "modules/module_files.hpp"
#include "modules/modules_folder.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/command_error.hpp"
#include "runtime/manifest_read.hpp"
#include "runtime/os_error.hpp"
#include "text/listing_order.hpp"
#include "text/text_codec.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <cerrno>

namespace velmar::modules {

namespace fs = std::filesystem;

namespace {

// `info` arrives with slug and dir filled in. The slug stands in for id and name, and `enabled`
// keeps its default of false even if the store says true.
ModuleInfo error_entry(ModuleInfo info, std::string error) {
  info.id = info.slug;
  info.name = info.slug;
  info.error = std::move(error);
  return info;
}

ModuleInfo read_module(const fs::path& folder, std::string slug, bool enabled) {
  ModuleInfo info;
  info.slug = std::move(slug);
  info.dir = text::to_utf8_lossy(folder.string());
  auto read = read_module_bytes(folder / "manifest.json", kManifestLimit);
  if (auto* failure = std::get_if<ReadFailure>(&read)) {
    return error_entry(std::move(info),
                       fmt::format("manifest.json illisible : {}",
                                   failure->too_large ? "fichier trop volumineux (max 1 Mio)" : failure->text));
  }
  const std::string& bytes = std::get<std::string>(read);
  // The lossy conversion changes ill-formed bytes, so only well-formed UTF-8 comes back equal to
  // its source.
  if (text::to_utf8_lossy(bytes) != bytes) {
    return error_entry(std::move(info), "manifest.json illisible : stream did not contain valid UTF-8");
  }
  RawManifest manifest;
  try {
    manifest = read_raw_manifest(bytes);
  } catch (const JsonReadError& error) {
    return error_entry(std::move(info), fmt::format("manifest.json invalide : {}", error.what()));
  }
  // Empty fields fall back: a folder "clock" whose manifest has no id and no name is listed as
  // "clock" for both, with "main.js" as its script.
  info.id = manifest.id.empty() ? info.slug : std::move(manifest.id);
  info.name = manifest.name.empty() ? info.slug : std::move(manifest.name);
  info.version = std::move(manifest.version);
  info.engine = std::move(manifest.engine);
  info.main = manifest.main.empty() ? "main.js" : std::move(manifest.main);
  info.description = std::move(manifest.description);
  info.author = std::move(manifest.author);
  info.permissions = std::move(manifest.permissions);
  info.enabled = enabled;
  return info;
}

}  // namespace

Json module_info_json(const ModuleInfo& info) {
  Json record = Json::object();
  record["slug"] = info.slug;
  record["id"] = info.id;
  record["name"] = info.name;
  record["version"] = info.version;
  record["engine"] = info.engine;
  record["main"] = info.main;
  // A missing optional is written as null, so the record has the same keys for every module.
  record["description"] = info.description ? Json(*info.description) : Json(nullptr);
  record["author"] = info.author ? Json(*info.author) : Json(nullptr);
  record["permissions"] = info.permissions;
  record["enabled"] = info.enabled;
  record["dir"] = info.dir;
  record["error"] = info.error ? Json(*info.error) : Json(nullptr);
  return record;
}

std::vector<ModuleInfo> list_modules() {
  const fs::path folder = modules_dir();
  const EnabledMap enabled = read_enabled_modules();
  platform::UniqueDir stream(::opendir(folder.c_str()));
  if (!stream) {
    throw CommandError(
        fmt::format("Lecture du dossier des modules impossible : {}", runtime::os_error_text(errno)));
  }
  std::vector<ModuleInfo> modules;
  while (const dirent* entry = ::readdir(stream.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // stat follows links: a link to a module folder elsewhere counts as a module folder.
    const fs::path path = folder / std::string(name);
    struct stat info;
    // Plain files, dangling links and entries removed since readdir are passed over silently.
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // `path` keeps the raw bytes of the name, so the manifest is still found when the slug had
    // bytes replaced.
    std::string slug = text::to_utf8_lossy(name);
    if (slug.front() == '.') continue;
    // A slug absent from the map counts as disabled. `found` points into the map, so moving `slug`
    // away does not disturb it.
    auto found = enabled.find(slug);
    modules.push_back(read_module(path, std::move(slug), found != enabled.end() && found->second));
  }
  text::sort_modules_by_name(modules);
  return modules;
}

Json modules_list() {
  Json answer = Json::array();
  for (const ModuleInfo& info : list_modules()) answer.push_back(module_info_json(info));
  return answer;
}

}  // namespace velmar::modules
