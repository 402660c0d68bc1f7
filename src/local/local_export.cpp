#include "local/local_commands.hpp"

#include "local/local_paths.hpp"
#include "platform/unique_fd.hpp"
#include "platform/folders.hpp"
#include "text/entry_records.hpp"
#include "text/text_codec.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace velmar::local {
namespace {

namespace fs = std::filesystem;

// Failures here show the I/O error's text alone.
[[noreturn]] void throw_io(int error_number) { throw CommandError(runtime::os_error_text(error_number)); }

bool valid_export_name(const std::string& name) {
  return text::is_plain_entry_name(name) && name.ends_with(".json");
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw_io(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

// A fresh temporary file beside the target; O_EXCL so that nothing already
// there is ever written through.
platform::UniqueFd create_temporary(const fs::path& folder, fs::path& temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder / fmt::format(".velmar-export-{}-{}.tmp", ::getpid(), counter++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return platform::UniqueFd(fd);
    if (errno != EEXIST) throw_io(errno);
  }
  throw_io(EEXIST);
}

// Temporary file, fsync, rename: a failed write never leaves a half file in
// place of a good one.
void write_replacing(const fs::path& target, std::string_view contents) {
  fs::path temporary;
  platform::UniqueFd fd = create_temporary(target.parent_path(), temporary);
  try {
    write_all(fd.get(), contents);
    if (::fsync(fd.get()) != 0) throw_io(errno);
    if (::close(fd.release()) != 0) throw_io(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) throw_io(errno);
  } catch (...) {
    fd.reset();
    ::unlink(temporary.c_str());
    throw;
  }
  // Make the rename itself durable; the file is in place whatever this gives.
  if (platform::UniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
    ::fsync(folder.get());
}

}  // namespace

Json local_export_config(const std::string& file_name, const std::string& contents) {
  if (!valid_export_name(file_name)) throw CommandError("Nom de fichier invalide");
  auto downloads = platform::downloads_dir();
  if (!downloads) throw CommandError("Impossible de trouver le dossier Téléchargements");
  std::error_code error;
  fs::create_directories(*downloads, error);
  if (error) throw_io(error.value());
  const fs::path target = *downloads / file_name;
  write_replacing(target, contents);
  return text::to_utf8_lossy(target.native());
}

}  // namespace velmar::local
