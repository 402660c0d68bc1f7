#include "ssh/remote_file_write.hpp"

#include "runtime/coded_error.hpp"
#include "runtime/command_error.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_packet.hpp"
#include "text/paths.hpp"

#include <fmt/format.h>

#include <optional>
#include <random>
#include <span>

namespace velmar::ssh {

namespace {

using text::child_of;
using text::folder_of;
using text::name_of;

constexpr std::uint32_t kModeBits = 07777;
// As the kernel: a longer chain of links is a loop.
constexpr int kMostLinksFollowed = 40;
// Of the file's name in the hidden one, so that it stays within the usual 255 bytes.
constexpr std::size_t kNameBytesKept = 200;

bool has_type(const sftp::SftpAttributes& attrs, std::uint32_t type) {
  return attrs.permissions && (*attrs.permissions & sftp::kModeTypeMask) == type;
}

bool has_status(const sftp::SftpError& error, std::uint32_t code) {
  return error.kind() == sftp::SftpErrorKind::status && error.status_code() == code;
}

// The file a chain of links ends at (the path itself when it is no link), each relative target read from the
// link's own folder. A path that cannot be examined is taken as it is: the steps after it say why it fails.
asio::awaitable<std::string> end_of_links(sftp::SftpSession& sftp, std::string path) {
  for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
    sftp::SftpAttributes attrs;
    try {
      attrs = co_await sftp.lstat(path);
    } catch (const sftp::SftpError&) {
      co_return path;
    }
    if (!has_type(attrs, sftp::kModeTypeLink)) co_return path;
    std::string target;
    try {
      target = co_await sftp.readlink(path);
    } catch (const sftp::SftpError& error) {
      throw CommandError(fmt::format("Lecture du lien {} impossible : {}", path, error.description()));
    }
    path = target.starts_with('/') ? target : child_of(folder_of(path), target);
  }
  throw CommandError(fmt::format("Lecture du lien {} impossible : trop de liens à suivre", path));
}

// A hidden name beside `target` that no other save uses.
std::string hidden_sibling(const std::string& target) {
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  const std::string name = name_of(target).substr(0, kNameBytesKept);
  return child_of(folder_of(target), fmt::format(".{}.{:016x}.velmarsave", name, random()));
}

std::span<const std::uint8_t> bytes_of(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Overwrites the open file from its start and cuts what the old text had beyond the new one. Refused before any
// byte is written when the server says its disk cannot take the growth.
asio::awaitable<void> write_in_place(sftp::SftpFile& file, const std::string& path, const std::string& target,
                                     const sftp::SftpAttributes& original, const std::string& bytes) {
  sftp::SftpSession& sftp = file.session();
  const std::uint64_t old_size = original.size.value_or(0);
  if (sftp.extensions().statvfs && bytes.size() > old_size) {
    std::optional<sftp::SftpFsStats> disk;
    const std::string folder = folder_of(target).empty() ? std::string(".") : folder_of(target);
    try {
      disk = co_await sftp.statvfs(folder);
    } catch (const sftp::SftpError&) {
      // No figure: the writes below say whether the disk takes it.
    }
    const std::uint64_t room = disk ? disk->available_blocks * disk->fragment_size : UINT64_MAX;
    if (room < bytes.size() - old_size) {
      throw CommandError(fmt::format("Écriture de {} impossible : il reste {} octets libres sur le serveur, il en faut {}",
                                     path, room, bytes.size() - old_size));
    }
  }
  try {
    co_await sftp.write(file.handle(), 0, bytes_of(bytes));
    sftp::SftpAttributes cut;
    cut.size = bytes.size();
    co_await sftp.fsetstat(file.handle(), cut);
  } catch (const sftp::SftpError& error) {
    throw CommandError(fmt::format("Écriture de {} impossible : {}", path, error.description()));
  }
  if (sftp.extensions().fsync) {
    try {
      co_await sftp.fsync(file.handle());
    } catch (const sftp::SftpError& error) {
      throw CommandError(fmt::format("Finalisation de {} impossible : {}", path, error.description()));
    }
  }
}

// The original's owner and group on the new file, as far as the server lets us: only root gives a file away, and
// an owner may give it a group of their own. Refusals leave the new file ours.
asio::awaitable<void> carry_owner(sftp::SftpSession& sftp, const std::string& handle, const sftp::SftpOwnerIds& wanted) {
  std::optional<sftp::SftpOwnerIds> ours;
  try {
    ours = (co_await sftp.fstat(handle)).owner;
  } catch (const sftp::SftpError&) {
    co_return;
  }
  if (!ours || *ours == wanted) co_return;
  sftp::SftpAttributes both;
  both.owner = wanted;
  try {
    co_await sftp.fsetstat(handle, both);
    co_return;
  } catch (const sftp::SftpError&) {
    // Not root: the group alone may still be ours to give.
  }
  if (ours->gid == wanted.gid) co_return;
  sftp::SftpAttributes group;
  group.owner = sftp::SftpOwnerIds{ours->uid, wanted.gid};
  try {
    co_await sftp.fsetstat(handle, group);
  } catch (const sftp::SftpError&) {
    // Not a group of ours either.
  }
}

// Writes the hidden file whole and renames it over the target. Throws CommandError after removing the hidden file,
// except when the rename alone was refused for lack of rights (a folder with the sticky bit and a file of another
// owner's): then the hidden file is removed and the refusal answered.
asio::awaitable<std::optional<sftp::SftpError>> write_beside(sftp::SftpFile hidden, const std::string& hidden_path, const std::string& path,
                                   const std::string& target, const std::optional<sftp::SftpAttributes>& original,
                                   const std::string& bytes) {
  sftp::SftpSession& sftp = hidden.session();
  std::optional<std::string> failure;
  try {
    co_await sftp.write(hidden.handle(), 0, bytes_of(bytes));
  } catch (const sftp::SftpError& error) {
    failure = fmt::format("Écriture de {} impossible : {}", path, error.description());
  }
  if (!failure && sftp.extensions().fsync) {
    try {
      co_await sftp.fsync(hidden.handle());
    } catch (const sftp::SftpError& error) {
      failure = fmt::format("Finalisation de {} impossible : {}", path, error.description());
    }
  }
  if (!failure && original) {
    // Owner first: a change of owner clears the set-id bits that the mode then puts back.
    if (original->owner) co_await carry_owner(sftp, hidden.handle(), *original->owner);
    if (original->permissions) {
      sftp::SftpAttributes mode;
      mode.permissions = *original->permissions & kModeBits;
      try {
        co_await sftp.fsetstat(hidden.handle(), mode);
      } catch (const sftp::SftpError& error) {
        failure = fmt::format("Report des droits de {} impossible : {}", path, error.description());
      }
    }
  }
  if (!failure) {
    try {
      co_await hidden.close();
    } catch (const sftp::SftpError& error) {
      failure = fmt::format("Finalisation de {} impossible : {}", path, error.description());
    }
  }
  std::optional<sftp::SftpError> rename_refused;
  if (!failure) {
    try {
      if (sftp.extensions().posix_rename) {
        co_await sftp.posix_rename(hidden_path, target);
      } else {
        co_await sftp.rename(hidden_path, target);  // only for a new file: nothing to replace
      }
      co_return std::nullopt;
    } catch (const sftp::SftpError& error) {
      if (original && has_status(error, sftp::kStatusPermissionDenied)) rename_refused = error;
      failure = fmt::format("Remplacement de {} impossible : {}", path, error.description());
    }
  }
  hidden = sftp::SftpFile();  // closed (in the background) before it goes
  try {
    co_await sftp.remove(hidden_path);
  } catch (const sftp::SftpError&) {
    // A connection that failed cannot remove it either; its name says what it was.
  }
  if (rename_refused) co_return rename_refused;
  throw CommandError(*failure);
}

}  // namespace

asio::awaitable<RemoteWriteOutcome> write_remote_file(std::shared_ptr<SshConnection> connection, std::string path,
                                                      std::string bytes) {
  connection->touch();
  std::shared_ptr<sftp::SftpSession> session = connection->sftp_shared();
  sftp::SftpSession& sftp = *session;
  const std::string target = co_await end_of_links(sftp, path);

  std::optional<sftp::SftpAttributes> original;
  try {
    original = co_await sftp.stat(target);
  } catch (const sftp::SftpError& error) {
    // Missing, or in a folder we may not search (the create below then says so); anything else is no answer.
    if (!has_status(error, sftp::kStatusNoSuchFile) && !has_status(error, sftp::kStatusPermissionDenied)) {
      throw CommandError(fmt::format("Lecture des attributs de {} impossible : {}", path, error.description()));
    }
  }
  if (original && original->permissions && !has_type(*original, sftp::kModeTypeRegular)) {
    throw CommandError(fmt::format("« {} » n'est pas un fichier ordinaire : il n'est pas remplacé.", path));
  }

  // An existing file must be writable itself, as it was when saves wrote into it; this handle also serves the
  // in-place write when the folder takes no new file.
  sftp::SftpFile existing;
  if (original) {
    try {
      existing = co_await sftp::open_file(session, target, sftp::kOpenWrite);
    } catch (const sftp::SftpError& error) {
      throw CommandError(runtime::coded_error("mkdir", fmt::format("{} : {}", path, error.description())));
    }
  }
  RemoteWriteOutcome outcome;
  if (original && !sftp.extensions().posix_rename) {
    // A plain rename will not replace the file.
    outcome = {true, "le serveur ne sait pas remplacer un fichier en le renommant"};
    co_await write_in_place(existing, path, target, *original, bytes);
    co_return outcome;
  }

  const std::string hidden_path = hidden_sibling(target);
  sftp::SftpAttributes private_mode;
  // Readable by no one else until the file's own mode is given at the end; a new file takes the server's default.
  if (original) private_mode.permissions = 0600;
  sftp::SftpFile hidden;
  std::optional<sftp::SftpError> refused;
  try {
    hidden = co_await sftp::open_file(session, hidden_path,
                                      sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive, private_mode);
  } catch (const sftp::SftpError& error) {
    refused = error;
  }
  if (refused) {
    if (!original) {
      throw CommandError(runtime::coded_error("mkdir", fmt::format("{} : {}", path, refused->description())));
    }
    if (!has_status(*refused, sftp::kStatusPermissionDenied)) {
      throw CommandError(fmt::format("Création du fichier temporaire {} impossible : {}", hidden_path,
                                     refused->description()));
    }
    outcome = {true, refused->description()};
    co_await write_in_place(existing, path, target, *original, bytes);
    co_return outcome;
  }
  std::optional<sftp::SftpError> rename_refused =
      co_await write_beside(std::move(hidden), hidden_path, path, target, original, bytes);
  if (rename_refused) {
    outcome = {true, rename_refused->description()};
    co_await write_in_place(existing, path, target, *original, bytes);
  }
  co_return outcome;
}

}  // namespace velmar::ssh
