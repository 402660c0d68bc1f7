// Session channels per connection on the real sshd (MaxSessions 10, its default): a bulk transfer's SFTP channels
// leave the last ones to commands, so git status, a tail and a search all open beside them; commands that then meet
// the server's refusal wait for a channel of ours to end instead of failing.
#include "git/git_commands.hpp"
#include "search/search_runner.hpp"
#include "shell/live_tail.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "ssh_test_support.hpp"

#include <unistd.h>
#include <future>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;

class ChannelBudget : public SshTest {
 protected:
  std::string exec(const std::string& id, std::string command) {
    return sync(runtime_, ssh_exec(*connection(id), std::move(command))).output;
  }

  shell::TailRegistry tails_;
  search::SearchRegistry searches_;
};

TEST_F(ChannelBudget, BulkTransfersLeaveTheLastChannelsToCommandsAndARefusalIsWaitedOut) {
  trust_server();
  const std::string id = login_as("KEY");
  auto connection = this->connection(id);
  const std::string base = exec(id, "cd && d=budget-" + std::to_string(::getpid()) +
                                        " && rm -rf \"$d\" && mkdir \"$d\" && cd \"$d\" && git init -q repo && "
                                        "mkfifo quiet.fifo && seq 1 5 > app.log && printf %s \"$PWD\"");
  ASSERT_FALSE(base.empty());

  // A transfer asks for more SFTP channels than the server allows.
  const auto sessions = sync(runtime_, connection->bulk_sftp(16));
  EXPECT_EQ(sessions.size(), kAssumedChannelLimit - kChannelsKeptFree);
  EXPECT_EQ(connection->session().open_channels(), kAssumedChannelLimit - kChannelsKeptFree);

  // git status, a tail and a search (quiet: grep waits on a FIFO) open beside them, and the last two stay.
  const Json status = sync(runtime_, git::git_status(pool_, id, base + "/repo", false));
  EXPECT_TRUE(status.is_object()) << status.dump();
  auto quiet = [](std::string_view, const Json&) {};
  const std::string tail_id =
      sync(runtime_, shell::tail_open(pool_, tails_, quiet, id, base + "/app.log", 10)).get<std::string>();
  search::FtpListerOpener no_ftp = [](const std::string&) -> asio::awaitable<search::FolderLister> {
    co_return search::FolderLister();
  };
  const std::string search_id =
      sync(runtime_, search::search_start(pool_, searches_, quiet, no_ftp,
                                          search::SearchRequest{id, base + "/quiet.fifo", "needle", true, false, {}}))
          .get<std::string>();

  // Four commands at once for the two channels left: those refused wait for one of the others to end.
  std::vector<std::future<ExecResult>> runs;
  for (int i = 0; i < 4; ++i) {
    runs.push_back(asio::co_spawn(runtime_.io(), ssh_exec(*connection, "sleep 1; echo done"), asio::use_future));
  }
  for (auto& run : runs) EXPECT_EQ(run.get().output, "done\n");
  EXPECT_LE(connection->session().channel_limit(), kAssumedChannelLimit);

  EXPECT_EQ(shell::tail_close(tails_, tail_id), nullptr);
  EXPECT_EQ(search::search_stop(searches_, search_id), nullptr);
  exec(id, "rm -rf \"" + base + "\"");
}

}  // namespace
}  // namespace velmar::ssh::testing
