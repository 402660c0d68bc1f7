#pragma once
// The one gate before a local file is read: opened with O_NONBLOCK, so a FIFO or a device never holds the thread in
// the open, then kept only when fstat finds a regular file. Local reads, module files, copies, upload sources and
// digests all come through it.
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace velmar::runtime {

// The reason given when a path names something other than a regular file.
inline constexpr std::string_view kNotRegularFileText = "ce n'est pas un fichier ordinaire";

struct RegularFileRefusal {
  int error_number = 0;  // the open's or fstat's errno; 0 when something other than a regular file is there
  bool directory = false;
};

// Opens `path` read-only (O_NONBLOCK and O_CLOEXEC, plus `extra_flags` such as O_NOFOLLOW) and fills `info`.
// Answers the descriptor, the caller's to close. Throws RegularFileRefusal.
int open_regular_for_reading(const std::string& path, struct stat& info, int extra_flags = 0);

// The refusal in the page's words: the errno's text, "Is a directory" for a folder, else kNotRegularFileText.
std::string refusal_text(const RegularFileRefusal& refusal);

}  // namespace velmar::runtime
