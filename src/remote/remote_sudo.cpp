// sftp_sudo and sftp_sudo_batch: prepare every operation, ask once for the
// password, run each under sudo. The password lives in one SecretText for
// the length of the command and goes nowhere but sudo's standard input.
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_sudo_run.hpp"
#include "runtime/command_error.hpp"

namespace velmar::remote {
namespace {

constexpr const char* kCancelled = "VELMAR_SUDO_CANCELLED";

asio::awaitable<runtime::SecretText> ask_or_cancel(platform::PasswordProvider& prompt, std::string description) {
  auto password = co_await prompt.ask_password(std::move(description));
  if (!password) throw CommandError(kCancelled);
  co_return std::move(*password);
}

}  // namespace

asio::awaitable<Json> sftp_sudo(ssh::ConnectionPool& pool, std::string connection_id, SudoTask task,
                                platform::PasswordProvider& prompt, SudoOptions options) {
  PreparedSudo prepared = build_sudo_command(task);
  auto connection = co_await ssh::get_connection(pool, connection_id);
  // No point asking for a password for a rename that must not happen.
  auto refused = co_await admin::check_rename_target(*connection, prepared);
  if (refused) throw CommandError(*refused);
  runtime::SecretText password = co_await ask_or_cancel(prompt, prepared.description);
  auto error = co_await admin::run_sudo(*connection, prepared, password.view(), options.run_limit);
  if (error) throw CommandError(*error);
  co_return nullptr;
}

asio::awaitable<Json> sftp_sudo_batch(ssh::ConnectionPool& pool, std::string connection_id,
                                      std::vector<SudoTask> tasks, platform::PasswordProvider& prompt,
                                      SudoOptions options) {
  if (tasks.empty()) co_return Json::array();
  if (tasks.size() > kSudoBatchLimit) throw CommandError("Lot privilégié trop grand.");
  std::vector<PreparedSudo> prepared;
  prepared.reserve(tasks.size());
  for (const auto& task : tasks) prepared.push_back(build_sudo_command(task));
  std::string summary = sudo_batch_summary(prepared);

  auto connection = co_await ssh::get_connection(pool, connection_id);
  runtime::SecretText password = co_await ask_or_cancel(prompt, std::move(summary));

  Json results = Json::array();
  for (const auto& operation : prepared) {
    // Checked at its turn: an earlier task of the batch may have freed or taken the target.
    auto error = co_await admin::check_rename_target(*connection, operation);
    if (!error) error = co_await admin::run_sudo(*connection, operation, password.view(), options.run_limit);
    Json result;
    result["path"] = operation.path;
    result["ok"] = !error.has_value();
    result["error"] = error ? Json(*error) : Json(nullptr);
    results.push_back(std::move(result));
  }
  co_return results;
}

}  // namespace velmar::remote
