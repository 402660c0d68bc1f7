#include "transfer/local_sink.hpp"

#include "runtime/blocking_job.hpp"
#include "runtime/command_error.hpp"
#include "runtime/diag.hpp"
#include "transfer/byte_size.hpp"
#include "transfer/transfer_outcome.hpp"
#include "transfer/transfer_paths.hpp"

#include <asio/this_coro.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace velmar::transfer {

namespace {

[[noreturn]] void fail(std::string text) { throw TransferFailure{std::move(text)}; }

// A planted link is never followed and a FIFO never waited on.
constexpr int kNoSurprise = O_NOFOLLOW | O_NONBLOCK;

struct Opened {
  LocalFile file;
  std::uint64_t end = 0;
};

// A partial that may be resumed: a regular file with one link, not a name for something else.
std::optional<Opened> open_for_resume(const std::string& partial, std::optional<std::uint64_t> limit) {
  auto refused = [&partial] {
    fail(fmt::format("Reprise de {} refusée : ce n'est pas un fichier ordinaire.", partial));
  };
  struct stat seen {};
  if (::lstat(partial.c_str(), &seen) != 0) {
    if (errno == ENOENT) return std::nullopt;
    fail(fmt::format("Reprise de {} impossible : {}", partial, os_error_text(errno)));
  }
  if (!S_ISREG(seen.st_mode) || seen.st_nlink != 1) refused();
  Opened opened;
  try {
    opened.file = LocalFile::open(partial, O_WRONLY | kNoSurprise);
  } catch (const LocalFileError& error) {
    fail(fmt::format("Reprise de {} impossible : {}", partial, os_error_text(error.error_number)));
  }
  // The name may have changed hands between the look and the open.
  struct stat info {};
  if (::fstat(opened.file.fd(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) refused();
  opened.end = static_cast<std::uint64_t>(info.st_size);
  // A partial written out of order (by an older version, or by hand) may hold a
  // hole: only the bytes before the first one are known to be the file's.
  off_t hole = ::lseek(opened.file.fd(), 0, SEEK_HOLE);
  std::uint64_t kept = hole >= 0 ? std::min(opened.end, static_cast<std::uint64_t>(hole)) : opened.end;
  // A partial longer than the file holds bytes that are not the file's: start again.
  if (limit && kept > *limit) kept = 0;
  if (kept != opened.end) {
    try {
      opened.file.truncate(kept);
    } catch (const LocalFileError& error) {
      fail(fmt::format("Écriture de {} impossible : {}", partial, os_error_text(error.error_number)));
    }
    opened.end = kept;
  }
  return opened;
}

Opened open_fresh(const std::string& partial, std::optional<mode_t> mode) {
  // Whatever holds the name goes, never what it points to or shares an inode with.
  if (::unlink(partial.c_str()) != 0 && errno != ENOENT) {
    fail(fmt::format("Écriture de {} impossible : {}", partial, os_error_text(errno)));
  }
  Opened opened;
  try {
    opened.file = LocalFile::open(partial, O_WRONLY | O_CREAT | O_EXCL | kNoSurprise, mode.value_or(0666));
  } catch (const LocalFileError& error) {
    fail(fmt::format("Écriture de {} impossible : {}", partial, os_error_text(error.error_number)));
  }
  return opened;
}

// A download that cannot fit is refused before it writes: a sparse or huge server file would otherwise fill the
// disk first. The bytes a resumed partial already holds count as written; a folder that cannot be asked is let
// through (the open that follows says why it fails).
void check_free_space(const std::string& target, std::optional<std::uint64_t> size, std::uint64_t kept) {
  if (!size || *size <= kept) return;
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (folder.empty()) folder = ".";
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return;
  const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  const std::uint64_t needed = *size - kept;
  if (free < needed) {
    fail(fmt::format("Espace disque insuffisant pour télécharger {} : {} nécessaires, {} libres sur le disque local.",
                     target, size_for_people(needed), size_for_people(free)));
  }
}

// The mode goes on at once, so a replaced private file is never readable by others meanwhile.
void carry_mode(const LocalFile& file, const std::string& partial, std::optional<mode_t> mode) {
  if (mode && ::fchmod(file.fd(), *mode) != 0) {
    runtime::diag("mode {:o} non reporté sur {} : {}", *mode, partial, os_error_text(errno));
  }
}

// The access time stays the download's own.
void carry_time(const LocalFile& file, const std::string& partial, std::optional<std::uint64_t> modified) {
  if (!modified) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified), 0}};
  if (::futimens(file.fd(), times) != 0) {
    runtime::diag("date de modification non reportée sur {} : {}", partial, os_error_text(errno));
  }
}

}  // namespace

LocalSink::LocalSink(asio::thread_pool& blocking, std::string target, std::string partial, LocalFile file,
                     std::optional<mode_t> mode, std::uint64_t end)
    : blocking_(blocking),
      target_(std::move(target)),
      partial_(std::move(partial)),
      file_(std::move(file)),
      mode_(mode),
      end_(end) {}

asio::awaitable<std::unique_ptr<LocalSink>> LocalSink::open(asio::thread_pool& blocking, std::string target,
                                                            bool resume, std::optional<std::uint64_t> limit) {
  std::string partial = partial_path_for(target);
  auto job = [&target, &partial, resume, limit] {
    std::optional<mode_t> mode = regular_file_mode(target);
    std::optional<Opened> opened;
    if (resume) opened = open_for_resume(partial, limit);
    check_free_space(target, limit, opened ? opened->end : 0);
    if (!opened) opened = open_fresh(partial, mode);
    carry_mode(opened->file, partial, mode);
    return std::make_pair(std::move(*opened), mode);
  };
  auto opening = runtime::run_blocking(blocking, std::move(job));
  auto [opened, mode] = co_await std::move(opening);
  co_return std::make_unique<LocalSink>(blocking, std::move(target), std::move(partial), std::move(opened.file), mode,
                                        opened.end);
}

asio::awaitable<void> LocalSink::write_through(std::span<const std::uint8_t> bytes) {
  const LocalFile& file = file_;
  std::uint64_t offset = end_;
  auto write = [&file, bytes, offset] { file.write_at(bytes.data(), bytes.size(), offset); };
  std::optional<int> error;
  try {
    auto writing = runtime::run_blocking(blocking_, std::move(write));
    co_await std::move(writing);
  } catch (const LocalFileError& failure) {
    error = failure.error_number;
  }
  if (error) {
    // A failed write may have put part of the chunk down: keep only the prefix.
    try {
      file_.truncate(end_);
    } catch (const LocalFileError&) {
      // The write's error is the answer.
    }
    if (*error == ENOSPC || *error == EDQUOT) {
      // The partial stays for a resume once room is made; the user is told what it holds on the disk.
      failure_ = fmt::format(
          "Disque local plein : le téléchargement de {} s'est arrêté. Le fichier partiel {} ({}) est gardé pour une "
          "reprise ; libère de la place ou supprime-le.",
          target_, partial_, size_for_people(end_));
    } else {
      failure_ = fmt::format("Écriture de {} impossible : {}", partial_, os_error_text(*error));
    }
    release_all(Release{false, *failure_});
    fail(*failure_);
  }
  end_ += bytes.size();
}

asio::awaitable<void> LocalSink::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (failure_) fail(*failure_);
  if (stopped_) co_return;
  if (offset != end_) {
    auto slot = runtime::make_reply_slot<Release>(co_await asio::this_coro::executor);
    held_.emplace(offset, Held{bytes, slot});
    Release release = co_await slot->wait();
    if (!release.written && !release.error.empty()) fail(std::move(release.error));
    co_return;
  }
  co_await write_through(bytes);
  // The chunks that waited for this one, as far as they now follow on.
  while (!stopped_ && !held_.empty() && held_.begin()->first == end_) {
    auto node = held_.extract(held_.begin());
    std::optional<std::string> error;
    try {
      co_await write_through(node.mapped().bytes);
    } catch (const TransferFailure& failure) {
      error = failure.text;
    }
    // The failure belongs to the chunk's own writer; this one's bytes are down.
    node.mapped().slot->set(error ? Release{false, *error} : Release{true, {}});
    if (error) break;
  }
}

void LocalSink::release_all(const Release& release) {
  for (auto& [offset, held] : held_) held.slot->set(release);
  held_.clear();
}

void LocalSink::stop() {
  stopped_ = true;
  release_all(Release{});
}

asio::awaitable<void> LocalSink::put_in_place(std::optional<std::uint64_t> modified) {
  auto job = [this, modified] {
    carry_mode(file_, partial_, mode_);
    carry_time(file_, partial_, modified);
    // On the disk before it takes the target's name: a crash must not leave a short file under it.
    if (::fsync(file_.fd()) != 0) {
      fail(fmt::format("Finalisation de {} impossible : {}", target_, os_error_text(errno)));
    }
    if (std::rename(partial_.c_str(), target_.c_str()) != 0) {
      fail(fmt::format("Finalisation de {} impossible : {}", target_, os_error_text(errno)));
    }
    file_.close();
  };
  auto placing = runtime::run_blocking(blocking_, std::move(job));
  co_await std::move(placing);
}

}  // namespace velmar::transfer
