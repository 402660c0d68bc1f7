/*
 * Runs external edit sessions from opening to cleanup. edit_open leases the connection, copies the
 * remote file into a private folder, starts the folder watch and the sync task, launches the
 * editor and only then registers the session. The watch's handler wakes the sync task, which
 * uploads the copy, so the two share one EditWake. edit_stop takes the session out of the
 * registry, deletes its folder and drops the watch, which lets the task finish. Folder creation,
 * local writes and the removal in edit_stop run on the blocking pool, away from the coroutine's
 * executor.
 */
#include "edit/edit_sessions.hpp"

#include "edit/edit_names.hpp"
#include "edit/edit_sync.hpp"
#include "edit/edit_wake.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/blocking_job.hpp"
#include "runtime/coded_error.hpp"
#include "runtime/command_error.hpp"
#include "runtime/os_error.hpp"
#include "ssh/regular_file_read.hpp"
#include "ssh/sftp/sftp_error.hpp"
#include "ssh/sftp/sftp_file.hpp"
#include "ssh/sftp/sftp_packet.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace velmar::edit {
namespace {

namespace fs = std::filesystem;
// Both the size asked of each remote read and the measure by which copy_to_local recognises the
// last chunk.
constexpr std::size_t kCopyChunk = 1024 * 1024;

// An opener made only of blanks becomes "", which open_editor takes as the desktop's choice.
std::string trimmed(std::string text) {
  constexpr std::string_view kBlank = " \t\r\n\v\f";
  auto first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The copies are often secrets: "edits" and each session's folder are the user's alone.
void make_private_folder(const fs::path& edits, const fs::path& folder) {
  fs::create_directories(folder);
  // create_directories leaves modes to the umask and does not touch folders that already exist, so
  // both are set explicitly, whatever they had before.
  for (const fs::path& each : {edits, folder}) fs::permissions(each, fs::perms::owner_all, fs::perm_options::replace);
}

platform::UniqueFd create_private_file(const fs::path& path) {
  // O_NOFOLLOW makes the open fail if the name is a symbolic link, and O_TRUNC empties a leftover
  // file so that no old tail survives a shorter copy.
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  // A file left by an earlier run under this id keeps its old mode unless told.
  if (!fd || ::fchmod(fd.get(), 0600) != 0) throw std::runtime_error(runtime::os_error_text(errno));
  return fd;
}

void write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  // write may take fewer bytes than offered, so the loop goes on from the first byte not yet
  // written; an interrupted call is simply repeated.
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw std::runtime_error(runtime::os_error_text(errno));
    done += static_cast<std::size_t>(written);
  }
}

// Streams the open remote file into the local copy, a chunk at a time.
asio::awaitable<void> copy_to_local(asio::thread_pool& blocking, ssh::sftp::SftpFile& file, const std::string& remote_path,
                                    const fs::path& local_path) {
  // Jobs are named locals: GCC 12 mishandles capturing lambda temporaries inside co_await.
  auto create = [local_path] { return create_private_file(local_path); };
  platform::UniqueFd fd;
  try {
    fd = co_await runtime::run_blocking(blocking, std::move(create));
  } catch (const std::runtime_error& error) {
    throw CommandError(fmt::format("Écriture temporaire impossible : {}", error.what()));
  }
  for (std::uint64_t offset = 0;;) {
    std::vector<std::uint8_t> chunk;
    try {
      chunk = co_await file.session().read_range(file.handle(), offset, kCopyChunk);
    } catch (const ssh::sftp::SftpError& error) {
      throw CommandError(runtime::coded_error("read_dir", fmt::format("{} : {}", remote_path, error.said_once())));
    }
    // An empty remote file ends here on the first pass, leaving an empty local copy.
    if (chunk.empty()) break;
    offset += chunk.size();
    // Worked out before the chunk is moved into the job. A file of 1.5 MiB stops after its second,
    // half-full chunk; one of exactly 1 MiB needs another read, which comes back empty.
    const bool last = chunk.size() < kCopyChunk;
    // The descriptor is captured by reference: this frame owns it and stays suspended until the
    // job is over.
    auto write = [&fd, chunk = std::move(chunk)] { write_all(fd.get(), chunk); };
    try {
      co_await runtime::run_blocking(blocking, std::move(write));
    } catch (const std::runtime_error& error) {
      throw CommandError(fmt::format("Écriture temporaire impossible : {}", error.what()));
    }
    if (last) break;
  }
  // Closed by hand because some file systems report a failed write only at close, and a destructor
  // could not pass that on.
  if (fd.close() != 0) throw CommandError(fmt::format("Écriture temporaire impossible : {}", runtime::os_error_text(errno)));
}

}  // namespace

asio::awaitable<Json> edit_open(EditEnvironment environment, std::string connection_id, std::string remote_path,
                                std::optional<std::string> opener) {
  auto connection = co_await ssh::get_connection(*environment.pool, connection_id);
  // Taken before any remote work and later moved into the sync task. If a step before that throws,
  // the lease is released with this frame.
  ssh::ConnectionLease lease = ssh::acquire_connection_lease(connection);
  connection->touch();

  ssh::sftp::SftpFile file;
  try {
    file = co_await ssh::open_regular_for_reading(connection->sftp_shared(), remote_path);
  } catch (const ssh::sftp::SftpError& error) {
    throw CommandError(fmt::format("Ouverture de {} impossible : {}", remote_path, error.said_once()));
  }

  // The number is used up even if a later step fails, so two attempts in one run do not share an
  // id or a folder.
  const std::string id = fmt::format("edit-{}", environment.registry->next_number.fetch_add(1));
  std::optional<fs::path> cache = environment.cache_dir();
  if (!cache) throw CommandError("Dossier cache introuvable : ni XDG_CACHE_HOME ni HOME ne désignent un dossier");
  const fs::path edits = *cache / "edits";
  const fs::path folder = edits / id;
  auto make_folder = [&edits, &folder] { make_private_folder(edits, folder); };
  try {
    co_await runtime::run_blocking(*environment.blocking, std::move(make_folder));
  } catch (const fs::filesystem_error& error) {
    throw CommandError(fmt::format("Création du dossier temporaire impossible : {}", runtime::os_error_text(error.code().value())));
  }
  const std::string name = local_copy_name(remote_path);
  const fs::path local_path = folder / name;
  co_await copy_to_local(*environment.blocking, file, remote_path, local_path);
  file = ssh::sftp::SftpFile();  // closed in the background

  auto executor = co_await asio::this_coro::executor;
  auto wake = std::make_shared<EditWake>(executor);
  std::unique_ptr<platform::FolderWatch> watch;
  try {
    auto sender = std::make_shared<EditWakeSender>(wake);
    // Watching begins once the copy is complete, so the program's own writes are not mistaken for
    // a save. The handler keeps its own sender; the local one goes at the end of this block, so
    // dropping the watch is what closes the wake-ups.
    watch = environment.registry->watcher(executor)->watch(folder, [sender, name](const platform::FolderChange& change) {
      if (wakes_edit_sync(change, name)) sender->send();
    });
  } catch (const std::runtime_error& error) {
    throw CommandError(fmt::format("Surveillance impossible : {}", error.what()));
  }

  // Started before the editor opens, so that a save right after opening is not missed.
  EditSync sync{environment, connection_id, local_path, remote_path, id, wake};
  // From here the detached task owns the lease and its own copies of the paths, and no longer
  // depends on this frame.
  asio::co_spawn(executor, edit_sync_task(std::move(sync), std::move(lease)), asio::detached);

  std::string path_text = local_path.string();
  std::string editor = trimmed(opener.value_or(""));
  std::string failure = co_await environment.open_editor(std::move(path_text), std::move(editor));
  // On failure the watch goes with this frame, and the task ends by itself.
  if (!failure.empty()) throw CommandError(fmt::format("Ouverture dans l'éditeur impossible : {}", failure));

  // The registry takes over the watch, which until now lived in this frame; without that,
  // returning would drop it and end the synchronisation.
  environment.registry->insert(id, std::make_shared<EditSession>(EditSession{std::move(watch), folder}));
  co_return Json{{"id", id}, {"localPath", local_path.string()}};
}

asio::awaitable<Json> edit_stop(EditEnvironment environment, std::string edit_id) {
  // take removes the session as it returns it, so a second stop for the same id finds nothing and
  // answers null.
  std::optional<std::shared_ptr<EditSession>> session = environment.registry->take(edit_id);
  if (!session) co_return Json(nullptr);
  fs::path folder = (*session)->folder;
  auto remove = [folder] {
    std::error_code ignored;
    // Errors are dropped on purpose: the session ends even if part of the folder cannot be
    // deleted, and purge_edit_cache tries again on the whole tree.
    fs::remove_all(folder, ignored);
  };
  co_await runtime::run_blocking(*environment.blocking, std::move(remove));
  session->reset();  // the watch ends, and with it the sync task's wake-ups
  co_return Json(nullptr);
}

// Removes the folders of all sessions, including open ones, so it belongs where no session is in
// use. Without a cache folder there is nothing to do.
void purge_edit_cache(const std::optional<fs::path>& cache_dir) {
  if (!cache_dir) return;
  std::error_code ignored;
  fs::remove_all(*cache_dir / "edits", ignored);
}

}  // namespace velmar::edit
