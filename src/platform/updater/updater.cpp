/*
 * Compares the installed version with an HTTPS feed's and replaces the executable on disk when
 * asked to. check_for_update returns a release that the caller hands to install_update. There each
 * body chunk goes to both the temporary file and the hasher, so the signature is checked against
 * the bytes that were written. Errors travel as exceptions, and TemporaryRelease's destructor
 * cleans up while they unwind, which is why it is created before the download and renamed only at
 * the end.
 */
#include "platform/updater/updater.hpp"

#include "platform/updater/minisign.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <stdexcept>

namespace velmar::platform {
namespace {

std::string system_error_text(int error) { return fmt::format("{} (os error {})", std::strerror(error), error); }

// The file being written beside the executable; removed unless it was renamed into place.
class TemporaryRelease {
 public:
  explicit TemporaryRelease(const std::filesystem::path& executable) {
    std::random_device random;
    // The same folder as the executable, because rename() cannot cross file systems.
    path_ = executable.parent_path() /
            fmt::format(".{}.update-{:08x}{:08x}", executable.filename().string(), random(), random());
    // O_EXCL refuses a name that already exists, even as a symbolic link, and 0700 keeps the file
    // to its owner until place_over sets the final mode.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd_ < 0)
      throw std::runtime_error(fmt::format("le dossier du programme n'accepte pas de nouveau fichier ({}) : {}",
                                           executable.parent_path().string(), system_error_text(errno)));
  }
  ~TemporaryRelease() {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlink(path_.c_str());
  }
  TemporaryRelease(const TemporaryRelease&) = delete;
  TemporaryRelease& operator=(const TemporaryRelease&) = delete;

  // write() may accept less than it was offered: if 10000 of 16384 bytes are taken, the next pass
  // offers the remaining 6384. A call interrupted by a signal is simply repeated.
  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      // A zero return sets no errno, so it is reported as a full disk instead of looping forever.
      if (written <= 0) fail("écriture de la nouvelle version impossible", written < 0 ? errno : ENOSPC);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void place_over(const std::filesystem::path& executable, mode_t mode) {
    // The mode is set before fsync so the flush covers it too, and the data is flushed before the
    // rename so the final name never points at unwritten content.
    if (::fchmod(fd_, mode) != 0) fail("droits de la nouvelle version impossibles à poser", errno);
    if (::fsync(fd_) != 0) fail("écriture de la nouvelle version impossible", errno);
    // fd_ becomes -1 before the result is examined, so the destructor cannot close the descriptor
    // a second time when close() reports an error.
    if (::close(std::exchange(fd_, -1)) != 0) fail("écriture de la nouvelle version impossible", errno);
    if (::rename(path_.c_str(), executable.c_str()) != 0) fail("remplacement du programme impossible", errno);
    // From here the temporary name no longer exists, and the destructor must not unlink it.
    placed_ = true;
    // The rename itself must reach the disk, or a crash could bring the old program back.
    int folder = ::open(executable.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }

 private:
  [[noreturn]] static void fail(std::string_view what, int error) {
    throw std::runtime_error(fmt::format("{} : {}", what, system_error_text(error)));
  }

  std::filesystem::path path_;
  int fd_ = -1;
  bool placed_ = false;
};

}  // namespace

std::optional<UpdateRelease> check_for_update(const UpdaterSettings& settings) {
  if (settings.endpoint.empty()) throw std::runtime_error("aucune adresse de mise à jour dans cette version");
  auto current = text::parse_release_version(settings.current_version);
  if (!current) throw std::runtime_error(fmt::format("version installée illisible : {}", settings.current_version));
  HttpsResponse answer = https_fetch({.url = settings.endpoint}, settings.feed_limits);
  if (answer.status != 200)
    throw std::runtime_error(fmt::format("le serveur de mises à jour a répondu {} ({})", answer.status,
                                         settings.endpoint));
  UpdateRelease release = read_update_feed(answer.body);
  // An equal version counts as nothing new, and so does an older one in the feed.
  if (compare_versions(release.parsed_version, *current) <= 0) return std::nullopt;
  return release;
}

void install_update(const UpdaterSettings& settings, const UpdateRelease& release, const InstallProgress& progress) {
  // Everything that can be judged before the download is judged first.
  MinisignKey key = read_minisign_key(settings.public_key);
  MinisignSignature signature = read_minisign_signature(release.signature);
  if (!is_https_url(release.url)) throw std::runtime_error(fmt::format("adresse refusée, https seulement : {}", release.url));
  struct stat installed {};
  if (::stat(settings.executable.c_str(), &installed) != 0)
    throw std::runtime_error(fmt::format("programme installé introuvable ({}) : {}", settings.executable.string(),
                                         system_error_text(errno)));
  TemporaryRelease temporary(settings.executable);

  FileHasher hasher;
  HttpsStream stream;
  stream.on_start = [&](long status, std::optional<std::uint64_t> length) -> std::optional<std::string> {
    if (status != 200) return fmt::format("le serveur a répondu {} pour {}", status, release.url);
    if (progress.started) progress.started(length);
    return std::nullopt;
  };
  stream.on_body = [&](std::string_view bytes) -> std::optional<std::string> {
    temporary.write(bytes);
    hasher.update(bytes);
    if (progress.progress) progress.progress(bytes.size());
    return std::nullopt;
  };
  https_stream({.url = release.url}, settings.artefact_limits, stream);
  if (progress.finished) progress.finished();

  // There is no result to test: a refusal arrives as an exception, which skips place_over. Keep
  // this call ahead of the replacement.
  verify_minisign(key, signature, hasher.finish(), release.version);
  // The mask drops the file-type bits and keeps the permissions: 0100755 becomes 0755.
  temporary.place_over(settings.executable, installed.st_mode & 07777);
}

}  // namespace velmar::platform
