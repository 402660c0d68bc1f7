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

// The refusal a command answers for these arguments, or "" when it answered.
std::string refusal(test::TestApp& app, const char* command, Json args) {
  const CommandEntry* entry = find_command(command);
  if (entry == nullptr || entry->is_sync()) return "no such asynchronous command";
  auto task = entry->async(CommandArgs(command, std::move(args)), app.context());
  auto answer = asio::co_spawn(app.runtime.executor(), std::move(task), asio::use_future);
  try {
    answer.get();
  } catch (const CommandError& error) {
    return error.what();
  }
  return "";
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
    Json args = valid_args();
    args[c.key] = std::string("/a\0b", 4);
    EXPECT_EQ(refusal(app, c.command, std::move(args)), "Chemin distant refusé : il contient un caractère nul.");
  }
  // Inside a batch too.
  Json batch{{"connectionId", "c"}, {"tasks", Json::array({{{"op", "rm"}, {"path", std::string("/a\0b", 4)}}})}};
  auto task = find_command("sftp_sudo_batch")->async(CommandArgs("sftp_sudo_batch", std::move(batch)), context);
  auto answer = asio::co_spawn(app.runtime.executor(), std::move(task), asio::use_future);
  EXPECT_THROW(answer.get(), CommandError);
}

// The FTP commands read every server path through the text codec, as the listings wrote its names: a raw-byte
// character becomes its byte, which the FTP guard then sees (here a line feed, refused before the lookup).
TEST(RemotePathBinding, FtpPathsAreReadThroughTheCodec) {
  const Case cases[] = {
      {"ftp_list_dir", "path"},   {"ftp_mkdir", "path"},          {"ftp_rename", "from"},
      {"ftp_rename", "to"},       {"ftp_remove", "path"},         {"ftp_remove_all", "path"},
      {"ftp_read_text", "path"},  {"ftp_write_text", "path"},     {"ftp_stat", "path"},
      {"ftp_download", "remotePath"}, {"ftp_upload", "remotePath"},
  };
  test::TestApp app;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key);
    Json args = valid_args();
    args[c.key] = "/a\xEE\x80\x8A" "b";  // U+E00A, the raw byte LF
    const std::string refused = refusal(app, c.command, std::move(args));
    EXPECT_TRUE(refused.ends_with(" refusé : un retour à la ligne dans un argument FTP permettrait d'injecter une commande."))
        << refused;
  }
}

}  // namespace
}  // namespace velmar::app
