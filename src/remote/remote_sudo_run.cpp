/*
 * Runs a prepared command under sudo, then looks at the paths over SFTP, because a zero exit
 * status alone does not prove that anything happened. Errors travel as optional text: nothing
 * means success, and a CommandError from the run is turned into text as well. The SFTP look uses
 * the account's own rights, so it may be unable to see a privileged path; such an unknown answer
 * never fails an operation. check_rename_target uses the same look before the run, so a taken
 * destination can be reported early.
 */
#include "remote/remote_sudo_run.hpp"

#include "remote/remote_exec_outcome.hpp"
#include "remote/remote_shell_templates.hpp"
#include "runtime/command_error.hpp"
#include "runtime/deadline.hpp"
#include "runtime/secret_text.hpp"
#include "ssh/command_runner.hpp"
#include "ssh/sftp/sftp_session.hpp"

#include <fmt/format.h>

namespace velmar::remote::admin {
namespace {

// Three answers, not two: unknown must not be mistaken for absent, or a successful operation in an
// unreadable folder would be reported as having no effect.
enum class Seen { present, absent, unknown };

struct Lookup {
  Seen seen = Seen::unknown;
  // Filled in only when seen is present.
  ssh::sftp::SftpAttributes attrs;
};

// What SFTP sees at `path`. Only "No such file" counts as absent: a refusal
// (a folder the account may not search) says nothing either way.
asio::awaitable<Lookup> look_at(ssh::sftp::SftpSession& sftp, std::string path, bool follow_links) {
  Lookup lookup;
  try {
    if (follow_links) {
      lookup.attrs = co_await sftp.stat(std::move(path));
    } else {
      lookup.attrs = co_await sftp.lstat(std::move(path));
    }
    lookup.seen = Seen::present;
  } catch (const ssh::sftp::SftpError& error) {
    bool missing = error.kind() == ssh::sftp::SftpErrorKind::status &&
                   error.status_code() == ssh::sftp::kStatusNoSuchFile;
    lookup.seen = missing ? Seen::absent : Seen::unknown;
  }
  co_return lookup;
}

// Every occurrence of the password replaced by asterisks, in place.
void mask_password(std::string& text, std::string_view password) {
  // An empty search text matches everywhere, so the loop would insert asterisks without end.
  if (password.empty()) return;
  for (std::size_t at = 0; (at = text.find(password, at)) != std::string::npos;) {
    text.replace(at, password.size(), "********");
    // Steps over the eight asterisks just written; otherwise a password such as "*" would match
    // its own replacement forever.
    at += 8;
  }
}

std::string without_effect(const PreparedSudo& prepared) {
  return fmt::format("L'opération privilégiée est restée sans effet : {}", prepared.path);
}

std::string target_exists(const PreparedSudo& prepared) {
  return fmt::format("La destination existe déjà : {}", prepared.path2);
}

// chmod keeps a folder's set-user-ID and set-group-ID bits unless told to
// set them, so only the bits asked for must be there.
bool mode_matches(std::uint32_t actual, std::uint32_t wanted) {
  // Asked for 0755, a folder left at 02755 matches; asked for 02755, one at 0755 does not, because
  // the set-group-ID bit is missing.
  return (actual & 0777) == (wanted & 0777) && (actual & wanted & 07000) == (wanted & 07000);
}

// These operations walk a whole tree, so their duration depends on its size and run_sudo gives
// them no deadline.
bool whole_tree(SudoOp op) { return op == SudoOp::rm_dir || op == SudoOp::chmod_r; }

asio::awaitable<std::optional<std::string>> confirm_effect(ssh::SshConnection& connection,
                                                           const PreparedSudo& prepared) {
  auto& sftp = connection.sftp();
  switch (prepared.op) {
    case SudoOp::mkdir:
    case SudoOp::touch: {
      auto made = co_await look_at(sftp, prepared.path, false);
      // Only a definite absence is a failure; unknown passes.
      if (made.seen == Seen::absent) co_return without_effect(prepared);
      co_return std::nullopt;
    }
    case SudoOp::rm_dir:
    case SudoOp::rm_file: {
      auto left = co_await look_at(sftp, prepared.path, false);
      if (left.seen == Seen::present) co_return without_effect(prepared);
      co_return std::nullopt;
    }
    case SudoOp::rename: {
      auto source = co_await look_at(sftp, prepared.path, false);
      auto target = co_await look_at(sftp, prepared.path2, false);
      // mv -n can leave both names in place without reporting an error. A source still present
      // means no move: the target's presence then tells a taken destination from a command that
      // did nothing.
      if (source.seen == Seen::present) {
        co_return target.seen == Seen::present ? target_exists(prepared) : without_effect(prepared);
      }
      if (target.seen == Seen::absent) co_return without_effect(prepared);
      co_return std::nullopt;
    }
    case SudoOp::chmod:
    case SudoOp::chmod_r: {
      // Follows links, as chmod does for the path it is given: the mode to compare is the
      // target's.
      auto changed = co_await look_at(sftp, prepared.path, true);
      if (changed.seen == Seen::absent) co_return without_effect(prepared);
      // Base 8 is explicit, so "755" and "0755" both give 493. The mode check made during
      // preparation keeps stoul from throwing.
      auto wanted = static_cast<std::uint32_t>(std::stoul(prepared.path2, nullptr, 8));
      // A server that reports no permissions leaves nothing to compare, and the operation passes.
      if (changed.seen == Seen::present && changed.attrs.permissions &&
          !mode_matches(*changed.attrs.permissions, wanted)) {
        co_return without_effect(prepared);
      }
      co_return std::nullopt;
    }
  }
  co_return std::nullopt;
}

}  // namespace

// The password and the prepared operation are borrowed across suspensions, so the caller must keep
// both alive until this coroutine finishes; the password is needed again to mask failed output.
asio::awaitable<std::optional<std::string>> run_sudo(ssh::SshConnection& connection, const PreparedSudo& prepared,
                                                     std::string_view password,
                                                     std::chrono::steady_clock::duration limit) {
  std::string command = sudo_command_line(prepared.command);
  std::string line;
  line.reserve(password.size() + 1);  // no reallocation leaves a copy behind
  line.append(password);
  // sudo -S reads the password up to the newline.
  line += '\n';
  runtime::SecretText input(std::move(line));
  std::optional<ssh::ExecResult> result;
  try {
    if (whole_tree(prepared.op)) {
      // Like the plain rm -rf and chmod -R: a large tree takes the time it takes.
      ssh::ExecOptions options = ssh::without_deadline();
      options.secret_input = true;
      result = co_await ssh::ssh_exec_touching(connection, std::move(command), std::move(input), options);
    } else {
      ssh::ExecOptions options;
      options.secret_input = true;
      auto run = ssh::ssh_exec_touching(connection, std::move(command), std::move(input), options);
      result = co_await runtime::with_deadline(std::move(run), limit);
    }
  } catch (const CommandError& error) {
    co_return std::string(error.what());
  }
  // An empty result comes from with_deadline when the limit runs out first.
  if (!result) co_return std::string("Délai dépassé pour l'opération privilégiée.");
  if (result->exit_status != 0) {
    // An account whose shell ignores the command runs standard input instead, and echoes the password back.
    mask_password(result->output, password);
    auto output = trim_white(result->output);
    if (!output.empty()) co_return std::string(output);
    co_return fmt::format("Échec de l'opération sudo (code {}).", result->exit_status);
  }
  // Reached only with exit status zero, so sudo's own error text takes precedence over the SFTP
  // verdict.
  co_return co_await confirm_effect(connection, prepared);
}

asio::awaitable<std::optional<std::string>> check_rename_target(ssh::SshConnection& connection,
                                                                const PreparedSudo& prepared) {
  if (prepared.op != SudoOp::rename) co_return std::nullopt;
  auto target = co_await look_at(connection.sftp(), prepared.path2, false);
  if (target.seen == Seen::present) co_return target_exists(prepared);
  // Unknown lets the rename go ahead: mv -n still refuses to overwrite, and confirm_effect looks
  // again afterwards.
  co_return std::nullopt;
}

}  // namespace velmar::remote::admin
