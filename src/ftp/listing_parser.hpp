#pragma once
// Lines of a LIST reply as entries: the Unix long form, the DOS form and the
// fact form (as MLSD writes it), tried in that order. Names keep the bytes the
// server sent: the page reads them through the text codec, as it reads SFTP's,
// and the commands send those same bytes back.
#include "ftp/ftp_reply.hpp"
#include "text/entry_records.hpp"
#include "text/listing_cap.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::ftp {

// The kind of a line as the recursive removal needs it.
enum class ListingKind { file, folder, link };

struct ListingEntry {
  text::EntryInfo info;    // `name` as the page reads it (`text::name_for_page`)
  std::string name_bytes;  // the name as the server sent it
  ListingKind kind = ListingKind::file;
};

// The entry of one line (its bytes as they came), or nothing when no form reads it, its name is not a plain name,
// or its name would read on the page as other bytes than its own. `now` (seconds since 1970, UTC) dates the Unix
// lines that give no year.
std::optional<ListingEntry> listing_entry(std::string_view line, std::int64_t now);
std::optional<text::EntryInfo> entry_from_listing_line(std::string_view line, std::int64_t now);

// What one listing keeps at most, whatever the server sends: entries, and bytes of its data.
struct ListingLimits {
  std::size_t entries = text::kListingEntryCap;
  std::size_t bytes = text::kListingNameBytesCap;
};

// A LIST reply's data as it comes, in pieces cut anywhere: split at each LF, one CR cut, empty lines left out, and
// each line read at once, so that only the entries are kept.
class ListingReader {
 public:
  explicit ListingReader(std::int64_t now, ListingLimits limits = {}) : now_(now), limits_(limits) {}

  // Throws FtpError "Limit exceeded: dossier trop grand (…), liste abandonnée" (the SFTP listing's text) once the
  // data passes either limit; nothing more should be read then.
  void add(std::string_view piece);
  // The last line when no LF ended it, then every entry in the server's order.
  std::vector<ListingEntry> finish();

 private:
  void add_line(std::string_view line);

  std::int64_t now_;
  ListingLimits limits_;
  std::size_t bytes_ = 0;
  std::string pending_;  // the line not ended yet
  std::vector<ListingEntry> entries_;
};

// The entries of a whole LIST reply's data, in the server's order.
std::vector<ListingEntry> listing_entries(std::string_view data, std::int64_t now, ListingLimits limits = {});

// The entries as every listing is answered: folders first, then name bytes, the server's order kept among equals.
std::vector<text::EntryInfo> sorted_listing(std::vector<ListingEntry> entries);
std::vector<text::EntryInfo> entries_from_listing(std::string_view data, std::int64_t now);

}  // namespace velmar::ftp
