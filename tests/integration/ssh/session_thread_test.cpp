// A session's own thread against the harness's real sshd: tasks posted to it run without waiting for traffic.
#include "ssh/session/session_core.hpp"
#include "ssh/ssh_connection.hpp"
#include "ssh_test_support.hpp"

#include <chrono>
#include <future>
#include <memory>

namespace velmar::ssh::testing {
namespace {

using namespace std::chrono_literals;

class SessionThreadTest : public SshTest {};

// libssh's calls poll the session's sockets, and with them the thread's wake-up: a task posted while another
// task makes such a call must still run at once, not when the server next sends something.
TEST_F(SessionThreadTest, ATaskPostedWhileAnotherPollsTheSocketRunsWithoutWaitingForTraffic) {
  trust_server();
  auto p = params("KEY");
  p.key_path = env("VELMAR_SSHD_CLIENT_KEY_ED25519");
  auto quiet = environment();
  quiet.session.keepalive_interval = 1h;  // nothing but the wake-up may end the thread's wait
  auto id = sync(runtime_, establish_ssh_session(pool_, std::move(p), quiet));
  auto connection = this->connection(id);
  ASSERT_NE(connection, nullptr);
  SessionCore& core = connection->session().core();

  auto second_ran = std::make_shared<std::promise<void>>();
  auto ran = second_ran->get_future();
  core.post([&core, second_ran] {
    core.post([second_ran] { second_ran->set_value(); });
    // A channel that was never opened: polling it reads nothing from the server but polls the sockets.
    ssh_channel unopened = ssh_channel_new(core.session);
    ssh_channel_poll(unopened, 0);
    ssh_channel_free(unopened);
  });
  // A lost wake-up would leave the second task to the next poll timeout, a minute away.
  EXPECT_EQ(ran.wait_for(30s), std::future_status::ready);
}

}  // namespace
}  // namespace velmar::ssh::testing
