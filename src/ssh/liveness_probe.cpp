/*
 * Tests a pooled connection with one SFTP STAT under a deadline and answers whether it still
 * works. A connection that fails is first taken out of the pool and then announced through the
 * event callback. An unknown id answers false with no event.
 */
#include "ssh/ssh_commands.hpp"

#include "runtime/deadline.hpp"
#include "runtime/diag.hpp"
#include "ssh/sftp/sftp_session.hpp"

namespace velmar::ssh {

namespace {

// Any answer to the STAT, even an error status, shows the connection works.
asio::awaitable<bool> answers_stat(sftp::SftpSession& sftp) {
  try {
    co_await sftp.stat("/");
    co_return true;
  } catch (const sftp::SftpError& error) {
    co_return error.kind() == sftp::SftpErrorKind::status;
  }
}

}  // namespace

asio::awaitable<Json> sftp_probe(ConnectionPool& pool, std::string connection_id, const ConnectionEvents& events,
                                 ProbeOptions options) {
  auto connection = co_await find_connection(pool, connection_id);
  if (!connection) co_return false;
  bool alive = false;
  if (!connection->session_ended()) {
    auto answered = co_await runtime::with_deadline(answers_stat(connection->sftp()), options.limit);
    // A passed deadline leaves no value and counts as dead. The session is asked again because it
    // may have ended during the wait.
    alive = answered.value_or(false) && !connection->session_ended();
  }
  if (alive) co_return true;
  auto removed = co_await remove_connection(pool, connection_id);
  removed.reset();
  runtime::diag("connexion perdue (sonde) : {}", connection_id);
  if (events) events("connection:lost", connection_id);
  co_return false;
}

}  // namespace velmar::ssh
