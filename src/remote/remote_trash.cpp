// sftp_trash: moves an entry into the ".velmar-trash" folder beside it under
// "{seconds}-{name}". A stored name already taken (a second trashing of the
// same name within the same second) is never replaced: the next second's
// name is tried instead, so the listing still reads the time back.
#include "remote/remote_admin_commands.hpp"
#include "remote/remote_paths_admin.hpp"
#include "remote/remote_trash_names.hpp"
#include "runtime/command_error.hpp"
#include "ssh/sftp/sftp_session.hpp"
#include "text/text_codec.hpp"

#include <fmt/format.h>

namespace velmar::remote {
namespace {

// How many later seconds are tried before giving up on a free stored name.
constexpr int kNameAttempts = 64;

bool is_missing(const ssh::sftp::SftpError& error) {
  return error.kind() == ssh::sftp::SftpErrorKind::status && error.status_code() == ssh::sftp::kStatusNoSuchFile;
}

// True when SFTP sees something at `path`; a refusal to look counts as free
// and leaves the verdict to the rename.
asio::awaitable<bool> is_taken(ssh::sftp::SftpSession& sftp, std::string path) {
  try {
    co_await sftp.lstat(std::move(path));
    co_return true;
  } catch (const ssh::sftp::SftpError&) {
    co_return false;
  }
}

}  // namespace

asio::awaitable<Json> sftp_trash(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                 TrashOptions options) {
  if (!admin::is_guarded_path(path)) throw CommandError(fmt::format("Chemin refusé : {}", path));
  auto connection = co_await ssh::get_connection(pool, connection_id);
  auto& sftp = connection->sftp();

  auto slash = path.rfind('/');
  std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  std::string name = path.substr(slash + 1);
  if (name == admin::kTrashFolderName) throw CommandError("La corbeille ne peut pas être mise à la corbeille.");

  std::string trash = admin::trash_folder_of(parent);
  try {
    co_await sftp.mkdir(trash);
  } catch (const ssh::sftp::SftpError&) {
    // Usually there already; any other refusal shows in the rename.
  }
  // A link planted under the trash's name would send the entry into a folder someone else chose.
  try {
    auto attrs = co_await sftp.lstat(trash);
    if (!attrs.is_dir()) {
      throw CommandError(
          fmt::format("Mise à la corbeille de {} impossible : {} n’est pas un vrai dossier", name, admin::kTrashFolderName));
    }
  } catch (const ssh::sftp::SftpError&) {
    // Not there after all: the rename says why.
  }

  std::uint64_t at = admin::trash_seconds(options.now());
  std::string failure;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++at) {
    std::string target = admin::join_remote(trash, admin::stored_trash_name(at, name));
    bool taken = co_await is_taken(sftp, target);
    if (taken) continue;
    try {
      co_await sftp.rename(path, target);
      Json result;
      // Paths as the page names them, so names that are not UTF-8 come back whole.
      result["path"] = text::decode_text(target);
      result["origin"] = text::decode_text(path);
      co_return result;
    } catch (const ssh::sftp::SftpError& error) {
      failure = error.description();
      // Gone meanwhile means the entry itself is missing: nothing to retry.
      if (is_missing(error)) break;
    }
    // Taken between the look and the rename (another window trashing the same name): try the next second.
    bool taken_now = co_await is_taken(sftp, target);
    if (!taken_now) break;
  }
  if (failure.empty()) failure = "aucun nom libre dans la corbeille";
  throw CommandError(fmt::format("Mise à la corbeille de {} impossible : {}", name, failure));
}

}  // namespace velmar::remote
