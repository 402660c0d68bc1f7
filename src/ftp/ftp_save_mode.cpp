#include "ftp/ftp_save_mode.hpp"

#include "ftp/ftp_commands.hpp"
#include "ftp/listing_parser.hpp"
#include "text/paths.hpp"

#include <fmt/format.h>

namespace velmar::ftp {

asio::awaitable<std::optional<std::uint32_t>> listed_mode(FtpSession& session, const std::string& path) {
  std::string data;
  try {
    data = co_await session.list(text::folder_of(path));
  } catch (const FtpError&) {
    co_return std::nullopt;
  }
  const std::string name = text::name_of(path);
  const std::int64_t now = unix_now();
  for (const std::string& line : listing_lines(data)) {
    if (!line.starts_with('-')) continue;  // a plain file in the Unix form
    auto entry = listing_entry(line, now);
    if (entry && entry->kind == ListingKind::file && entry->info.name == name) co_return entry->info.mode;
  }
  co_return std::nullopt;
}

asio::awaitable<std::optional<std::string>> give_mode_back(FtpSession& session, const std::string& path,
                                                           std::uint32_t mode) {
  const std::string argument = fmt::format("CHMOD {:03o} {}", mode & 0777, path);
  std::string refusal;
  try {
    co_await session.command("SITE", std::string_view(argument), Codes{200, 250});
    co_return std::nullopt;
  } catch (const FtpError& error) {
    refusal = error.what();
  }
  // A server that takes no SITE CHMOD may well have given the new file that mode itself.
  if (!session.broken() && co_await listed_mode(session, path) == std::optional<std::uint32_t>(mode & 0777)) {
    co_return std::nullopt;
  }
  co_return refusal;
}

}  // namespace velmar::ftp
