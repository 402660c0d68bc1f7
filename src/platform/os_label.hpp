#pragma once
// The operating-system label of problem reports: "{name} (build {kernel})",
// e.g. "Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64)".
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform {

// Reads /etc/os-release (else /usr/lib/os-release) and the kernel release.
std::string os_version_label();

// The system's name from os-release text: PRETTY_NAME, else NAME with
// VERSION_ID, else "Linux". Values follow the file's shell-like quoting.
std::string os_release_name(std::string_view os_release);

// Without an os-release file the name is "Linux".
std::string os_label_from(const std::optional<std::string>& os_release, std::string_view kernel_release);

}  // namespace velmar::platform
