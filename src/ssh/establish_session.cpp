/*
 * Takes a connection from a host name to an entry in the pool. The steps run in a fixed order: TCP
 * connect, handshake, verdict on the host key, choice of secrets, authentication by key and then
 * by password, SFTP channel, insertion. A step that fails throws a `CommandError` whose text is
 * either a French sentence or a coded error, and nothing has entered the pool by then. The
 * verifier is shared by the early steps: it shapes the algorithms offered, judges the key and
 * keeps the details for the refusal text.
 */
#include "ssh/establish_session.hpp"

#include "runtime/blocking_job.hpp"
#include "runtime/command_error.hpp"
#include "runtime/coded_error.hpp"
#include "runtime/secret_text.hpp"
#include "ssh/host_keys/host_key_verifier.hpp"
#include "ssh/private_key.hpp"
#include "ssh/sftp_channel.hpp"
#include "runtime/tcp_connect.hpp"

#include <asio/this_coro.hpp>
#include <fmt/format.h>

namespace velmar::ssh {

namespace {

[[noreturn]] void fail(std::string text) { throw CommandError(std::move(text)); }

// Verdicts that point to a known_hosts line are answered first. For the rest, a recorded
// certificate failure goes before the fingerprint, and the unknown-key text carries that
// fingerprint after its prefix. With neither recorded, checking itself is reported as impossible.
std::string refused_key_text(const HostKeyVerdict& verdict, HostKeyVerifier& verifier,
                             const std::string& presented_type) {
  switch (verdict.kind) {
    case HostKeyVerdict::ChangedKey:
      return fmt::format(
          "La clé du serveur a changé (ligne {} de ~/.ssh/known_hosts). Risque d'usurpation : vérifie le serveur "
          "avant de supprimer cette ligne.",
          verdict.line);
    case HostKeyVerdict::OtherKeyType:
      return fmt::format(
          "Le serveur présente une clé {} alors qu'une clé {} est enregistrée pour lui (ligne {} de "
          "~/.ssh/known_hosts). Risque d'usurpation : vérifie le serveur avant de modifier ce fichier.",
          presented_type, verdict.known_type, verdict.line);
    case HostKeyVerdict::RevokedKey:
      return fmt::format("La clé du serveur est révoquée (ligne {} de ~/.ssh/known_hosts) : connexion refusée.",
                         verdict.line);
    default:
      break;
  }
  if (auto code = verifier.cert_failure->take()) return runtime::coded_error(*code);
  if (auto fingerprint = verifier.seen_fingerprint->take()) return "VELMAR_UNKNOWN_KEY:" + *fingerprint;
  return "Vérification de la clé du serveur impossible (~/.ssh/known_hosts illisible ?)";
}

}  // namespace

asio::awaitable<std::string> establish_ssh_session(ConnectionPool& pool, ConnectParams params,
                                                   ConnectEnvironment environment,
                                                   std::function<bool()> abandoned) {
  auto executor = co_await asio::this_coro::executor;
  HostKeyVerifier verifier{params.host, params.port, params.accept_new_key, environment.known_hosts};

  // Wait 1: TCP, identification and key exchange; the host key is judged before any authentication.
  std::shared_ptr<SshSession> session;
  try {
    auto socket = co_await runtime::connect_tcp(params.host, params.port, *environment.lookups);
    // Has to precede `start`, which receives these settings. The order of preference depends on
    // the verifier, and so on this host.
    environment.session.host_key_algorithms = preferred_host_key_algorithms(verifier);
    // `release` gives up the socket here, leaving the session to hold the connection.
    session = SshSession::start(executor, socket.release(), environment.session);
  } catch (const runtime::TcpConnectError& error) {
    fail(runtime::coded_error("connect", error.what()));
  }
  ServerHostKey server_key;
  try {
    server_key = co_await session->handshake();
  } catch (const SshError& error) {
    fail(runtime::coded_error("connect", error.what()));
  }
  HostKeyVerdict verdict = verify_server_key(verifier, PresentedKey{server_key.type, server_key.blob});
  // Refusing at this point means that the profile's secret is not even fetched for a server whose
  // key was not accepted.
  if (verdict.kind != HostKeyVerdict::Accepted) fail(refused_key_text(verdict, verifier, server_key.type));

  const bool password_mode = params.auth_method && *params.auth_method == "password";
  std::optional<runtime::SecretText> profile_secret;
  if (params.profile_id && environment.profile_secret) profile_secret = co_await environment.profile_secret(params);

  // Secrets stay in SecretText holders, so every way out of here (a failure included) wipes them.
  auto given = [](const std::optional<runtime::SecretText>& secret) { return secret && !secret->empty(); };
  std::optional<runtime::SecretText> password_to_try;
  std::optional<runtime::SecretText> passphrase;
  // A secret given with the request beats the profile's, and an empty one counts as not given. The
  // profile's secret stands in for the password in password mode and for the key's passphrase
  // otherwise; in key mode the given password is kept as a fallback.
  if (password_mode) {
    password_to_try = given(params.password) ? std::move(params.password) : std::move(profile_secret);
  } else {
    password_to_try = std::move(params.password);
    passphrase = given(params.key_passphrase) ? std::move(params.key_passphrase) : std::move(profile_secret);
  }

  bool authenticated = false;
  // Remembered rather than thrown, since a password may still open the session when the key cannot
  // be found or read.
  std::optional<std::string> key_failure;
  if (!password_mode) {
    auto choice = select_private_key(params.key_path, environment.home);
    if (auto* failure = std::get_if<std::string>(&choice)) {
      key_failure = std::move(*failure);
    } else {
      // Disk reads and the passphrase's key derivation stay off the runtime's workers. The job owns what it
      // reads, since an abandoned connect does not wait for it.
      // Named, not a temporary in the co_await: g++ 12 destroys such a temporary twice.
      auto secret = std::make_shared<std::optional<runtime::SecretText>>(std::move(passphrase));
      auto job = [file = std::get<std::filesystem::path>(choice), secret] { return read_private_key(file, *secret); };
      auto reading = runtime::run_blocking(*environment.lookups, std::move(job));
      auto key = co_await std::move(reading);
      // Gives up this coroutine's share of the passphrase before authentication starts.
      secret.reset();
      if (auto* failure = std::get_if<std::string>(&key)) {
        key_failure = std::move(*failure);
      } else {
        try {
          // libssh picks the RSA signature hash from the server's announced algorithms itself.
          auto outcome = co_await session->authenticate_key(params.user, std::get<std::shared_ptr<PrivateKey>>(key));
          // A key the server turns down is no error: the flag stays false and the password gets
          // its turn. An `SshError`, by contrast, ends the attempt.
          authenticated = outcome == AuthOutcome::Accepted;
        } catch (const SshError& error) {
          fail(fmt::format("Erreur d'authentification par clé : {}", error.what()));
        }
      }
    }
  }
  passphrase.reset();

  if (!authenticated) {
    bool password_tried = false;
    if (password_to_try && !password_to_try->empty()) {
      password_tried = true;
      try {
        auto outcome = co_await session->authenticate_password(params.user, std::move(*password_to_try));
        authenticated = outcome == AuthOutcome::Accepted;
      } catch (const SshError& error) {
        fail(fmt::format("Erreur d'authentification : {}", error.what()));
      }
    }
    password_to_try.reset();
    // The key's own failure is told only if no password was tried. An unreadable key without a
    // password gives that failure's text; an unreadable key followed by a refused password gives
    // "auth_both"; password mode gives "auth_password", even when there was no password to try.
    if (!authenticated) {
      if (key_failure && !password_tried) fail(std::move(*key_failure));
      fail(runtime::coded_error(password_mode ? "auth_password" : "auth_both"));
    }
  }

  std::shared_ptr<sftp::SftpSession> sftp_session;
  std::optional<SftpChannelFailure> sftp_failure;
  try {
    sftp_session = co_await open_sftp_channel(*session, environment.sftp, ChannelUse::kept);
  } catch (const SftpChannelFailure& failure) {
    sftp_failure = failure;
  }
  if (sftp_failure) {
    // `fail` never returns, so the cases need no break and cannot run into one another.
    switch (sftp_failure->step) {
      case SftpChannelFailure::Channel:
        fail(fmt::format("Ouverture du canal impossible : {}", sftp_failure->text));
      case SftpChannelFailure::Subsystem:
        fail(fmt::format("SFTP non disponible : {}", sftp_failure->text));
      case SftpChannelFailure::Session:
        fail(runtime::coded_error("sftp_session", sftp_failure->text));
    }
  }
  // Nothing waits between the insertion and the answer.
  auto id = co_await insert_connection(pool, params.user, params.host, params.port, std::move(sftp_session),
                                       std::move(session), abandoned);
  // No id means that `abandoned` answered true under the pool lock: the cancel came after the
  // session was ready, yet nothing was stored.
  if (!id) fail("VELMAR_CANCELLED");
  co_return std::move(*id);
}

}  // namespace velmar::ssh
