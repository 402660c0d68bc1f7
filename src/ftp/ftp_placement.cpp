#include "ftp/ftp_placement.hpp"

namespace velmar::ftp {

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
    co_await session.command("RNFR", std::string_view(from), Codes{350});
    co_await session.command("RNTO", std::string_view(target), Codes{250, 200});
  } catch (const FtpError& error) {
    throw PlacementError(error, removed);
  }
}

}  // namespace velmar::ftp
