#include "ssh/establish_session.hpp"

#include "platform/folders.hpp"
#include "platform/secret_store.hpp"
#include "profiles/profile_secrets.hpp"
#include "profiles/profile_store.hpp"
#include "runtime/command_error.hpp"
#include "ssh/coded_error.hpp"
#include "ssh/host_keys/host_key_verifier.hpp"
#include "ssh/private_key.hpp"
#include "ssh/session/channel_sftp_transport.hpp"
#include "ssh/tcp_connect.hpp"

#include <asio/this_coro.hpp>
#include <fmt/format.h>

namespace velmar::ssh {

ConnectParams::~ConnectParams() {
  for (auto* secret : {&password, &key_passphrase}) {
    if (*secret) platform::wipe_text(**secret);
  }
}

std::optional<std::string> matching_profile_secret(const ConnectParams& params) {
  if (!params.profile_id) return std::nullopt;
  std::vector<profiles::Profile> saved;
  try {
    saved = profiles::load_profiles();
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable store vouches for no profile
  }
  auto found = std::find_if(saved.begin(), saved.end(),
                            [&](const profiles::Profile& profile) { return profile.id == *params.profile_id; });
  if (found == saved.end() || found->host != params.host || found->port != params.port || found->user != params.user) {
    return std::nullopt;
  }
  auto secret = profiles::read_profile_secret(*params.profile_id);
  if (!secret) return std::nullopt;
  return std::string(secret->view());
}

ConnectEnvironment default_connect_environment() {
  ConnectEnvironment environment;
  environment.home = platform::home_dir();
  environment.known_hosts = default_known_hosts_path();
  if (environment.known_hosts && std::filesystem::exists(*environment.known_hosts)) {
    environment.session.known_hosts_hint = environment.known_hosts->string();
  }
  environment.profile_secret = matching_profile_secret;
  return environment;
}

namespace {

[[noreturn]] void fail(std::string text) { throw CommandError(std::move(text)); }

std::string refused_key_text(const HostKeyVerdict& verdict, HostKeyVerifier& verifier) {
  switch (verdict.kind) {
    case HostKeyVerdict::ChangedKey:
      return fmt::format(
          "La clé du serveur a changé (ligne {} de ~/.ssh/known_hosts). Risque d'usurpation : vérifie le serveur "
          "avant de supprimer cette ligne.",
          verdict.line);
    case HostKeyVerdict::RevokedKey:
      return fmt::format("La clé du serveur est révoquée (ligne {} de ~/.ssh/known_hosts) : connexion refusée.",
                         verdict.line);
    default:
      break;
  }
  if (auto code = verifier.cert_failure->take()) return coded_error(*code);
  if (auto fingerprint = verifier.seen_fingerprint->take()) return "VELMAR_UNKNOWN_KEY:" + *fingerprint;
  return "Vérification de la clé du serveur impossible (~/.ssh/known_hosts illisible ?)";
}

}  // namespace

asio::awaitable<std::string> establish_ssh_session(ConnectionPool& pool, ConnectParams params,
                                                   ConnectEnvironment environment) {
  auto executor = co_await asio::this_coro::executor;
  HostKeyVerifier verifier{params.host, params.port, params.accept_new_key, environment.known_hosts};

  // Wait 1: TCP, identification and key exchange; the host key is judged before any authentication.
  std::shared_ptr<SshSession> session;
  try {
    auto socket = co_await connect_tcp(params.host, params.port);
    session = SshSession::start(executor, socket.release(), environment.session);
  } catch (const TcpConnectError& error) {
    fail(coded_error("connect", error.what()));
  }
  ServerHostKey server_key;
  try {
    server_key = co_await session->handshake();
  } catch (const SshError& error) {
    fail(coded_error("connect", error.what()));
  }
  HostKeyVerdict verdict = verify_server_key(verifier, PresentedKey{server_key.type, server_key.blob});
  if (verdict.kind != HostKeyVerdict::Accepted) fail(refused_key_text(verdict, verifier));

  const bool password_mode = params.auth_method && *params.auth_method == "password";
  std::optional<std::string> profile_secret;
  if (params.profile_id && environment.profile_secret) profile_secret = environment.profile_secret(params);

  std::optional<std::string> password_to_try;
  std::optional<std::string> passphrase;
  if (password_mode) {
    password_to_try = params.password && !params.password->empty() ? params.password : profile_secret;
  } else {
    password_to_try = params.password;
    passphrase = params.key_passphrase && !params.key_passphrase->empty() ? params.key_passphrase : profile_secret;
  }
  if (profile_secret) platform::wipe_text(*profile_secret);

  bool authenticated = false;
  std::optional<std::string> key_failure;
  if (!password_mode) {
    auto choice = select_private_key(params.key_path, environment.home);
    if (auto* failure = std::get_if<std::string>(&choice)) {
      key_failure = std::move(*failure);
    } else {
      auto key = read_private_key(std::get<std::filesystem::path>(choice), passphrase);
      if (auto* failure = std::get_if<std::string>(&key)) {
        key_failure = std::move(*failure);
      } else {
        try {
          // libssh picks the RSA signature hash from the server's announced algorithms itself.
          auto outcome = co_await session->authenticate_key(params.user, std::get<std::shared_ptr<PrivateKey>>(key));
          authenticated = outcome == AuthOutcome::Accepted;
        } catch (const SshError& error) {
          fail(fmt::format("Erreur d'authentification par clé : {}", error.what()));
        }
      }
    }
  }
  if (passphrase) platform::wipe_text(*passphrase);

  if (!authenticated) {
    bool password_tried = false;
    if (password_to_try && !password_to_try->empty()) {
      password_tried = true;
      try {
        auto outcome = co_await session->authenticate_password(params.user, *password_to_try);
        authenticated = outcome == AuthOutcome::Accepted;
      } catch (const SshError& error) {
        fail(fmt::format("Erreur d'authentification : {}", error.what()));
      }
    }
    if (password_to_try) platform::wipe_text(*password_to_try);
    if (!authenticated) {
      if (key_failure && !password_tried) fail(std::move(*key_failure));
      fail(coded_error(password_mode ? "auth_password" : "auth_both"));
    }
  }

  std::shared_ptr<SshChannel> channel;
  try {
    channel = co_await session->open_channel();
  } catch (const SshError& error) {
    fail(fmt::format("Ouverture du canal impossible : {}", error.what()));
  }
  auto transport = std::make_shared<ChannelSftpTransport>(channel);
  try {
    co_await channel->request_subsystem("sftp");
  } catch (const SshError& error) {
    fail(fmt::format("SFTP non disponible : {}", error.what()));
  }
  std::shared_ptr<sftp::SftpSession> sftp_session;
  try {
    sftp_session = co_await sftp::SftpSession::start(transport, environment.sftp);
  } catch (const sftp::SftpError& error) {
    fail(coded_error("sftp_session", error.description()));
  }
  // Nothing waits between the insertion and the answer.
  co_return co_await insert_connection(pool, params.user, params.host, params.port, std::move(sftp_session),
                                       std::move(session));
}

}  // namespace velmar::ssh
