#pragma once
// The cron environment probe: one shell script whose marker lines tell whether crontab, a cron
// daemon and flock are there, the login PATH, and the server's clock and offset from UTC.
#include "runtime/json_read.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::shell {

std::string cron_probe_script();
// The output read into {hasCommand, daemon, loginPath, hasFlock, clock, tzOffsetMinutes}; a
// missing or garbled marker gives false or null, never an error.
Json parse_cron_probe(std::string_view output);
// "+0200" → 120; anything but a sign and four digits → nothing (no range test: "+9999" → 6039).
std::optional<std::int32_t> parse_utc_offset(std::string_view word);
// An optional sign and digits, within 64 bits.
std::optional<std::int64_t> parse_epoch(std::string_view word);

}  // namespace velmar::shell
