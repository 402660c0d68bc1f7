/*
 * Moves a finished server file onto its target by rename, deleting the target only as a fallback,
 * and sets modification times as a best effort whose FtpErrors end in a diagnostics line.
 */
#include "ftp/ftp_placement.hpp"

#include "runtime/diag.hpp"

#include <fmt/format.h>

#include <ctime>

namespace velmar::ftp {

asio::awaitable<void> keep_modification_time(FtpSession& session, const std::string& target, std::uint64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // Null means the year does not fit in the structure; the file then keeps the server's time.
  if (gmtime_r(&time, &utc) == nullptr) co_return;
  // tm_year counts from 1900 and tm_mon from 0, so 0 seconds gives "19700101000000".
  const std::string stamp = fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                                        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  try {
    if (!co_await session.offers("MFMT")) co_return;
    const std::string argument = fmt::format("{} {}", stamp, target);
    co_await session.command("MFMT", std::string_view(argument), Codes{213});
  } catch (const FtpError& error) {
    runtime::diag("date de modification non reportée sur {} : {}", target, error.what());
  }
}

asio::awaitable<void> place_over(FtpSession& session, const std::string& from, const std::string& target) {
  try {
    co_await session.command("RNFR", std::string_view(from), Codes{350});
  } catch (const FtpError& error) {
    throw PlacementError(error, false);
  }
  try {
    co_await session.command("RNTO", std::string_view(target), Codes{250, 200});
    co_return;
  } catch (const FtpError& error) {
    // On a broken session no further command can succeed, so the target is left alone; a mere
    // refusal goes on to the deletion.
    if (session.broken()) throw PlacementError(error, false);
  }
  bool removed = false;
  try {
    co_await session.command("DELE", std::string_view(target), Codes{250, 200});
    removed = true;
  } catch (const FtpError& error) {
    // A folder or a refused deletion: the rename below says whether the target can be replaced at all.
    if (session.broken()) throw PlacementError(error, false);
  }
  try {
    // The refused RNTO used up the first RNFR, so the pair is sent again from its start.
    co_await session.command("RNFR", std::string_view(from), Codes{350});
    co_await session.command("RNTO", std::string_view(target), Codes{250, 200});
  } catch (const FtpError& error) {
    throw PlacementError(error, removed);
  }
}

}  // namespace velmar::ftp
