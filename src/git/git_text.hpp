#pragma once
// The pieces every git output reader shares: sections, lines, fields and git's decimal numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::git {

// The body's opening: enter the folder, or end with status 1 and the shell's complaint.
std::string enter_folder(std::string_view folder);

// The prefix printed its marker: only that output, since a file shown could begin with the same letters.
bool is_no_git_output(std::string_view output);

// The text cut at every occurrence of `separator`; `count` pieces at least (missing ones empty).
std::vector<std::string_view> split_sections(std::string_view text, std::string_view separator, std::size_t count);

// Lines ended by "\n" (a "\r" before it dropped). A last line without its end counts, unless the output was `cut`:
// then it may be a piece of a longer one and is dropped.
std::vector<std::string_view> text_lines(std::string_view text, bool cut);

// Every piece between `separator` bytes, empty ones included.
std::vector<std::string_view> split_fields(std::string_view text, char separator);

// Unsigned: an optional "+", then digits only. Signed: an optional "+" or "-", then digits only.
std::optional<std::uint32_t> read_u32(std::string_view text);
std::optional<std::uint64_t> read_u64(std::string_view text);
std::optional<std::int64_t> read_i64(std::string_view text);

}  // namespace velmar::git
