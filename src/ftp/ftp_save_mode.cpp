#include "ftp/ftp_save_mode.hpp"

#include "ftp/ftp_commands.hpp"
#include "ftp/listing_parser.hpp"
#include "text/paths.hpp"

#include <fmt/format.h>

namespace velmar::ftp {

asio::awaitable<std::optional<std::uint32_t>> listed_mode(FtpSession& session, const std::string& path) {
  std::vector<ListingEntry> entries;
  try {
    entries = co_await read_listing(session, text::folder_of(path));
  } catch (const FtpError&) {
    co_return std::nullopt;
  }
  // The path holds the name's bytes as the server sent them.
  const std::string name = text::name_of(path);
  for (const ListingEntry& entry : entries) {
    if (entry.kind == ListingKind::file && entry.name_bytes == name) co_return entry.info.mode;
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
