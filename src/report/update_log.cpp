/*
 * Prepares the updater's log folder and appends timestamped lines to the file in it, reporting
 * system failures as runtime_error. update_log creates a missing file but not a missing folder, so
 * update_log_path has to run first wherever the folder may not exist yet.
 */
#include "report/update_log.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmar::report {
namespace {

std::string system_text(int error) { return fmt::format("{} (os error {})", std::strerror(error), error); }

}  // namespace

std::filesystem::path update_log_path(const std::optional<std::filesystem::path>& log_folder) {
  if (!log_folder) throw std::runtime_error("Dossier de journaux introuvable : ni XDG_STATE_HOME ni HOME n'est défini");
  std::error_code error;
  // A folder that already exists is no error, so this can run before every update.
  std::filesystem::create_directories(*log_folder, error);
  if (error)
    throw std::runtime_error(fmt::format("Création du dossier de journaux impossible : {} (os error {})",
                                         error.message(), error.value()));
  return *log_folder / "updater.log";
}

void update_log(const std::filesystem::path& file, std::string_view message,
                std::chrono::system_clock::time_point now) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A clock set before 1970 is written as 0, not as a negative number.
  std::string line = fmt::format("{} {}\n", seconds > 0 ? seconds : 0, message);
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(fmt::format("Ouverture du journal impossible : {}", system_text(errno)));
  // One write: lines of other processes appending at the same time never land inside this one.
  ssize_t written = ::write(fd, line.data(), line.size());
  // A short write sets no errno, so it is reported as EIO.
  int write_error = written < 0 ? errno : (static_cast<std::size_t>(written) != line.size() ? EIO : 0);
  // fsync runs only after a full write, which keeps the first error. errno is copied at once
  // because close may overwrite it.
  if (write_error == 0 && ::fsync(fd) != 0) write_error = errno;
  ::close(fd);
  if (write_error != 0)
    throw std::runtime_error(fmt::format("Écriture du journal impossible : {}", system_text(write_error)));
}

}  // namespace velmar::report
