// Every remote command refuses a path holding NUL at its binding, before any
// request leaves: OpenSSH's sftp-server would take it for a malformed packet
// and drop the whole SFTP session.
#include "app/command_table.hpp"
#include "../support/test_support.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

struct Case {
  const char* command;
  const char* key;
};

Json valid_args() {
  return Json{{"connectionId", "c"}, {"fromConnection", "c"}, {"toConnection", "d"}, {"transferId", "t"},
              {"path", "/a"},        {"path2", "/b"},         {"from", "/a"},        {"to", "/b"},
              {"dir", "/a"},         {"remotePath", "/a"},    {"fromPath", "/a"},    {"toPath", "/b"},
              {"localPath", "/tmp/velmar-never"}, {"isDir", false}, {"mode", "644"}, {"recursive", false},
              {"maxBytes", 1},       {"content", ""},         {"resume", false},     {"op", "rm"},
              {"overwrite", false}};
}

TEST(RemotePathBinding, NulIsRefusedByEveryRemoteCommand) {
  const Case cases[] = {
      {"sftp_list_dir", "path"},    {"sftp_stat", "path"},        {"sftp_read_text", "path"},
      {"sftp_read_base64", "path"}, {"sftp_write_text", "path"},  {"sftp_mkdir", "path"},
      {"sftp_create_file", "path"}, {"sftp_remove", "path"},      {"sftp_rename", "from"},
      {"sftp_rename", "to"},        {"sftp_remove_all", "path"},  {"sftp_copy", "from"},
      {"sftp_copy", "to"},          {"sftp_chmod", "path"},       {"sftp_trash", "path"},
      {"sftp_trash_list", "dir"},   {"sftp_trash_size", "dir"},   {"sftp_sudo", "path"},
      {"sftp_sudo", "path2"},       {"sftp_disk_usage", "path"},  {"sftp_upload", "remotePath"},
      {"sftp_download", "remotePath"}, {"sftp_transfer_remote", "fromPath"}, {"sftp_transfer_remote", "toPath"},
      {"sftp_sha256", "path"},
  };
  test::TestApp app;
  CommandContext context = app.context();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key);
    const CommandEntry* entry = find_command(c.command);
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->is_sync());
    Json args = valid_args();
    args[c.key] = std::string("/a\0b", 4);
    auto task = entry->async(CommandArgs(c.command, std::move(args)), context);
    auto answer = asio::co_spawn(app.runtime.executor(), std::move(task), asio::use_future);
    try {
      answer.get();
      ADD_FAILURE() << "answered";
    } catch (const CommandError& error) {
      EXPECT_STREQ(error.what(), "Chemin distant refusé : il contient un caractère nul.");
    }
  }
  // Inside a batch too.
  Json batch{{"connectionId", "c"}, {"tasks", Json::array({{{"op", "rm"}, {"path", std::string("/a\0b", 4)}}})}};
  auto task = find_command("sftp_sudo_batch")->async(CommandArgs("sftp_sudo_batch", std::move(batch)), context);
  auto answer = asio::co_spawn(app.runtime.executor(), std::move(task), asio::use_future);
  EXPECT_THROW(answer.get(), CommandError);
}

}  // namespace
}  // namespace velmar::app
