/*
 * Turns JSON tasks into fixed command lines and the French text for the password prompt, without
 * contacting the server. The JSON readers check only the shape; build_sudo_command then checks the
 * path, the operation name and the second argument, and throws before a command exists. Paths are
 * quoted, while a mode goes in bare because it has passed the octal check. The prepared path and
 * path2 must name what the command really touches, since they are kept beside it for later checks.
 */
#include "remote/remote_sudo_command.hpp"

#include "remote/remote_paths_admin.hpp"
#include "runtime/command_error.hpp"
#include "ssh/shell_quote.hpp"

#include <fmt/format.h>

namespace velmar::remote {
namespace {

void check_privileged_path(const std::string& path) {
  if (!admin::is_guarded_path(path)) {
    throw CommandError(fmt::format("Chemin refusé pour une opération privilégiée : {}", path));
  }
}

// An unknown name gives nothing rather than a default, so the caller can refuse it. Names match
// exactly, case included.
std::optional<SudoOp> op_named(const std::string& name) {
  if (name == "mkdir") return SudoOp::mkdir;
  if (name == "touch") return SudoOp::touch;
  if (name == "rm_dir") return SudoOp::rm_dir;
  if (name == "rm_file") return SudoOp::rm_file;
  if (name == "rename") return SudoOp::rename;
  if (name == "chmod") return SudoOp::chmod;
  if (name == "chmod_r") return SudoOp::chmod_r;
  return std::nullopt;
}

// For chmod, path2 carries the mode. It is checked here because it later enters the command
// without quotes.
std::string mode_of(const SudoTask& task) {
  if (!task.path2) throw CommandError("Mode manquant.");
  if (!admin::is_octal_mode(*task.path2)) throw CommandError(fmt::format("Mode invalide : {}.", *task.path2));
  return *task.path2;
}

}  // namespace

PreparedSudo build_sudo_command(const SudoTask& task) {
  check_privileged_path(task.path);
  auto op = op_named(task.op);
  if (!op) throw CommandError("Opération non autorisée.");
  PreparedSudo prepared;
  prepared.op = *op;
  prepared.path = task.path;
  const std::string quoted = ssh::single_quoted(task.path);
  switch (*op) {
    case SudoOp::mkdir:
      // With -p, missing parents are created and an existing folder is not an error.
      prepared.command = fmt::format("mkdir -p -- {}", quoted);
      prepared.description = fmt::format("Créer le dossier :\n{}", task.path);
      break;
    case SudoOp::touch:
      prepared.command = fmt::format("touch -- {}", quoted);
      prepared.description = fmt::format("Créer le fichier :\n{}", task.path);
      break;
    case SudoOp::rm_dir: {
      // Without a trailing slash, a link is removed itself, its target never emptied.
      std::string bare = admin::without_trailing_slashes(task.path);
      // The stored path loses its slashes too: a later look at "/srv/link/" could reach the link's
      // target, whereas "/srv/link" names the link that rm removes.
      prepared.path = bare;
      prepared.command = fmt::format("rm -rf -- {}", ssh::single_quoted(bare));
      prepared.description = fmt::format("Supprimer le dossier et tout son contenu :\n{}", bare);
      break;
    }
    case SudoOp::rm_file:
      // With -f, a file that is already gone counts as removed.
      prepared.command = fmt::format("rm -f -- {}", quoted);
      prepared.description = fmt::format("Supprimer le fichier :\n{}", task.path);
      break;
    case SudoOp::rename:
      if (!task.path2) throw CommandError("Chemin de destination manquant.");
      // The destination is as privileged as the source, so it passes the same path check.
      check_privileged_path(*task.path2);
      prepared.path2 = *task.path2;
      // -T: never into an existing folder; -n: never over an existing entry.
      prepared.command = fmt::format("mv -n -T -- {} {}", quoted, ssh::single_quoted(*task.path2));
      prepared.description = fmt::format("Renommer :\n{}\n→ {}", task.path, *task.path2);
      break;
    case SudoOp::chmod:
    case SudoOp::chmod_r: {
      bool recursive = *op == SudoOp::chmod_r;
      // mode_of throws on a missing or malformed mode, so path2 holds octal digits from here on.
      prepared.path2 = mode_of(task);
      prepared.command = fmt::format("chmod {}{} -- {}", recursive ? "-R " : "", prepared.path2, quoted);
      prepared.description = fmt::format("Changer les permissions en {}{} :\n{}", prepared.path2,
                                         recursive ? " (et tout le contenu)" : "", task.path);
      break;
    }
  }
  return prepared;
}

// The count in the heading covers the whole batch even when the list is cut: 15 operations show 12
// descriptions, then "… et 3 autres", under a heading that says 15.
std::string sudo_batch_summary(const std::vector<PreparedSudo>& prepared) {
  std::string lines;
  std::size_t shown = std::min(prepared.size(), kSudoSummaryLines);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) lines += "\n\n";
    lines += prepared[i].description;
  }
  if (prepared.size() > kSudoSummaryLines) {
    lines += fmt::format("\n\n… et {} autres", prepared.size() - kSudoSummaryLines);
  }
  return fmt::format("{} opérations privilégiées :\n\n{}", prepared.size(), lines);
}

}  // namespace velmar::remote

namespace velmar {

remote::SudoTask JsonReader<remote::SudoTask>::read(const Json& value) {
  remote::SudoTask task;
  if (value.is_object()) {
    // Returns a reference into the JSON value, so nothing is copied before read_json; an absent
    // field throws and names itself.
    auto field = [&](const char* name) -> const Json& {
      auto found = value.find(name);
      if (found == value.end()) throw_missing_field(name);
      return *found;
    };
    task.op = read_json<std::string>(field("op"));
    task.path = read_json<std::string>(field("path"));
    // An absent path2 is accepted here. Whether the operation needs one is decided in
    // build_sudo_command.
    auto path2 = value.find("path2");
    if (path2 != value.end()) task.path2 = read_json<std::optional<std::string>>(*path2);
    return task;
  }
  if (value.is_array()) {
    auto members = read_record_members(value, "SudoTask", {"op", "path", "path2"});
    task.op = read_json<std::string>(members[0]);
    task.path = read_json<std::string>(members[1]);
    task.path2 = read_json<std::optional<std::string>>(members[2]);
    return task;
  }
  throw_invalid_type(value, "struct SudoTask");
}

std::vector<remote::SudoTask> JsonReader<std::vector<remote::SudoTask>>::read(const Json& value) {
  if (!value.is_array()) throw_invalid_type(value, "a sequence");
  std::vector<remote::SudoTask> tasks;
  tasks.reserve(value.size());
  // One malformed task throws out of the loop, so the list is read whole or not at all.
  for (const auto& task : value) tasks.push_back(read_json<remote::SudoTask>(task));
  return tasks;
}

}  // namespace velmar
