// Preparing privileged operations: commands, confirmation texts, refusals,
// the batch summary, and reading tasks from the page's JSON.
#include "remote/remote_sudo_command.hpp"
#include "runtime/command_error.hpp"

#include <gtest/gtest.h>

namespace velmar::remote {
namespace {

// Checks how a privileged task becomes a shell command, a confirmation text and a path, how
// prepared tasks are summed up for one confirmation, and how tasks are read from JSON. Nothing is
// executed; only the resulting strings are compared. This helper turns the CommandError of a
// refused task into its text and gives an empty string for an accepted one, so a task that slips
// through fails the comparison with the expected refusal.
std::string refusal(const SudoTask& task) {
  try {
    build_sudo_command(task);
  } catch (const CommandError& error) {
    return error.what();
  }
  return {};
}

TEST(SudoCommand, CommandsAndTexts) {
  struct Case {
    SudoTask task;
    const char* command;
    const char* description;
  };
  // Paths are single-quoted for the shell, and a quote inside one is closed, escaped and reopened:
  // `l'été` becomes `'l'\''été'`. The description shows the path unquoted, as the user knows it.
  // `--` ends the options; for `mv`, `-n` keeps an existing target from being overwritten and `-T`
  // stops a target folder from receiving the source inside it. A second path given to `rm_dir` is
  // ignored.
  const Case cases[] = {
      {{"mkdir", "/srv/new", {}}, "mkdir -p -- '/srv/new'", "Créer le dossier :\n/srv/new"},
      {{"touch", "/srv/f", {}}, "touch -- '/srv/f'", "Créer le fichier :\n/srv/f"},
      {{"rm_dir", "/srv/d", "ignored"}, "rm -rf -- '/srv/d'", "Supprimer le dossier et tout son contenu :\n/srv/d"},
      {{"rm_file", "/srv/l'été", {}}, "rm -f -- '/srv/l'\\''été'", "Supprimer le fichier :\n/srv/l'été"},
      {{"rename", "/srv/a", "/srv/b c"}, "mv -n -T -- '/srv/a' '/srv/b c'", "Renommer :\n/srv/a\n→ /srv/b c"},
      {{"chmod", "/etc/motd", "0644"}, "chmod 0644 -- '/etc/motd'", "Changer les permissions en 0644 :\n/etc/motd"},
      {{"chmod_r", "/srv/site", "775"}, "chmod -R 775 -- '/srv/site'",
       "Changer les permissions en 775 (et tout le contenu) :\n/srv/site"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task.op);
    auto prepared = build_sudo_command(c.task);
    EXPECT_EQ(prepared.command, c.command);
    EXPECT_EQ(prepared.description, c.description);
    EXPECT_EQ(prepared.path, c.task.path);
  }
}

TEST(SudoCommand, FolderRemovalDropsTrailingSlashes) {
  // With a trailing slash, a path to a symbolic link names the folder behind it rather than the
  // link. However many slashes there are, command, description and path must all carry the same
  // stripped form, so that what is confirmed is what is removed.
  for (const char* path : {"/srv/link/", "/srv/link///"}) {
    SCOPED_TRACE(path);
    auto prepared = build_sudo_command(SudoTask{"rm_dir", path, {}});
    EXPECT_EQ(prepared.command, "rm -rf -- '/srv/link'");
    EXPECT_EQ(prepared.description, "Supprimer le dossier et tout son contenu :\n/srv/link");
    EXPECT_EQ(prepared.path, "/srv/link");
  }
}

TEST(SudoCommand, RefusalsInTheirOrder) {
  struct Case {
    SudoTask task;
    const char* error;
  };
  // Rows that break two rules fix the order of the checks: `nope` on `/` reports the path, so the
  // path comes before the operation. Operation names match by exact case. A rename's destination
  // must be present and then passes the same root guard as the source.
  const Case cases[] = {
      {{"nope", "/", {}}, "Chemin refusé pour une opération privilégiée : /"},
      {{"mkdir", "//./", {}}, "Chemin refusé pour une opération privilégiée : //./"},
      {{"rm_dir", "/tmp/..", {}}, "Chemin refusé pour une opération privilégiée : /tmp/.."},
      {{"touch", "srv/a", {}}, "Chemin refusé pour une opération privilégiée : srv/a"},
      {{"touch", "", {}}, "Chemin refusé pour une opération privilégiée : "},
      {{"MKDIR", "/srv/a", {}}, "Opération non autorisée."},
      {{"Rename", "/srv/a", "/srv/b"}, "Opération non autorisée."},
      {{"rename", "/srv/a", {}}, "Chemin de destination manquant."},
      {{"rename", "/srv/a", "/"}, "Chemin refusé pour une opération privilégiée : /"},
      {{"rename", "/srv/a", "/."}, "Chemin refusé pour une opération privilégiée : /."},
      {{"chmod", "/srv/a", {}}, "Mode manquant."},
      {{"chmod", "/srv/a", "75"}, "Mode invalide : 75."},
      {{"chmod_r", "/srv/a", "7555a"}, "Mode invalide : 7555a."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task.op + " " + c.task.path);
    EXPECT_EQ(refusal(c.task), c.error);
  }
}

// Numbering starts at 1, so the last path in a summary tells how many tasks it listed.
std::vector<PreparedSudo> mkdir_tasks(int count) {
  std::vector<PreparedSudo> prepared;
  for (int i = 1; i <= count; ++i) prepared.push_back(build_sudo_command({"mkdir", "/d" + std::to_string(i), {}}));
  return prepared;
}

TEST(SudoCommand, BatchSummary) {
  EXPECT_EQ(sudo_batch_summary(mkdir_tasks(1)), "1 opérations privilégiées :\n\nCréer le dossier :\n/d1");

  std::string twelve = "12 opérations privilégiées :\n\n";
  // The header already ends with a blank line, so the separator goes only between entries.
  for (int i = 1; i <= 12; ++i) twelve += (i > 1 ? "\n\n" : "") + std::string("Créer le dossier :\n/d") + std::to_string(i);
  EXPECT_EQ(sudo_batch_summary(mkdir_tasks(12)), twelve);

  // Dropping the first two characters removes the count `12` and keeps the rest. The thirteenth
  // task therefore changes only the count and the tail: 13 - 12 = 1 left unlisted.
  std::string thirteen = "13" + twelve.substr(2) + "\n\n… et 1 autres";
  EXPECT_EQ(sudo_batch_summary(mkdir_tasks(13)), thirteen);
  auto many = sudo_batch_summary(mkdir_tasks(40));
  EXPECT_TRUE(many.starts_with("40 opérations privilégiées :\n\n"));
  // Twelve entries stay the limit however long the batch is: 40 - 12 = 28.
  EXPECT_TRUE(many.ends_with("/d12\n\n… et 28 autres"));
}

TEST(SudoCommand, TasksFromJson) {
  // In an object, `path2` may be absent or null, both giving nullopt, and an unknown key such as
  // `extra` is ignored. The array form goes by position: op, path, path2.
  auto tasks = read_json<std::vector<SudoTask>>(Json::parse(R"([
      {"op": "rename", "path": "/a", "path2": "/b", "extra": 1},
      {"op": "mkdir", "path": "/c"},
      {"op": "touch", "path": "/d", "path2": null},
      ["chmod", "/e", "755"],
      ["rm_file", "/f", null]])"));
  ASSERT_EQ(tasks.size(), 5u);
  EXPECT_EQ(tasks[0].path2, "/b");
  EXPECT_EQ(tasks[1].path2, std::nullopt);
  EXPECT_EQ(tasks[2].path2, std::nullopt);
  EXPECT_EQ(tasks[3].op, "chmod");
  EXPECT_EQ(tasks[3].path2, "755");
  EXPECT_EQ(tasks[4].path, "/f");

  struct Bad {
    const char* json;
    const char* error;
  };
  // An array needs exactly three elements, so two are too few even though an object may leave
  // `path2` out.
  const Bad bad[] = {
      {R"([{"path": "/a"}])", "missing field `op`"},
      {R"([{"op": "mkdir"}])", "missing field `path`"},
      {R"([["mkdir", "/a"]])", "invalid length 2, expected struct SudoTask with 3 elements"},
      {R"([["mkdir", "/a", null, 4]])", "invalid length 4, expected fewer elements in array"},
      {R"([{"op": 5, "path": "/a"}])", "invalid type: integer `5`, expected a string"},
      {R"({"op": "mkdir"})", "invalid type: map, expected a sequence"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.json);
    try {
      read_json<std::vector<SudoTask>>(Json::parse(b.json));
      ADD_FAILURE() << "accepted";
    } catch (const JsonReadError& error) {
      EXPECT_EQ(std::string(error.what()), b.error);
    }
  }
}

}  // namespace
}  // namespace velmar::remote
