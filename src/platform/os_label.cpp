/*
 * Builds the operating-system label from os-release text and the kernel release. os_version_label
 * gathers the two inputs from the system and passes them to os_label_from, which gets the name
 * through os_release_name. That function parses the text into a map of assignments and picks from
 * it. The two inner functions work on their arguments alone, so they can be run with any text.
 */
#include "platform/os_label.hpp"

#include <fmt/format.h>
#include <sys/utsname.h>

#include <fstream>
#include <map>
#include <sstream>

namespace velmar::platform {
namespace {

// One assignment's value: single quotes keep everything, double quotes and
// bare text take backslash escapes, as a shell would.
std::string unquote(std::string_view raw) {
  std::string value;
  char quote = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (quote == '\'') {
      if (c == '\'') quote = 0;
      else value.push_back(c);
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && i + 1 < raw.size() && std::string_view("$\"\\`").find(raw[i + 1]) != std::string_view::npos) {
        // Skipping past the escaped character keeps an escaped double quote from ending the quoted
        // part. Before any other character the backslash stays: "a\nb" in double quotes keeps all
        // four characters.
        value.push_back(raw[++i]);
      } else {
        value.push_back(c);
      }
    } else if (c == '"' || c == '\'') {
      // Quotes may open in the middle of a value and are dropped, so a'b c'd gives "ab cd".
      quote = c;
    } else if (c == '\\' && i + 1 < raw.size()) {
      value.push_back(raw[++i]);
    } else {
      value.push_back(c);
    }
  }
  return value;
}

std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r");
  // Blank text must return here: both searches would give npos and the length below would be
  // meaningless.
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A name assigned twice keeps its last value. std::less<> lets value_of search by string_view
// without building a string.
std::map<std::string, std::string, std::less<>> assignments(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // The last line needs its own case: npos + 1 wraps to 0, which would keep the whole text and
    // loop forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    values[std::string(line.substr(0, equals))] = unquote(line.substr(equals + 1));
  }
  return values;
}

std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // Nothing means the file could not be opened; an empty file gives an empty string, so the second
  // path is not tried for it.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An absent key and an empty value look the same, so PRETTY_NAME="" falls through to NAME.
std::string value_of(const std::map<std::string, std::string, std::less<>>& values, std::string_view key) {
  auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

}  // namespace

std::string os_release_name(std::string_view os_release) {
  auto values = assignments(os_release);
  std::string pretty = value_of(values, "PRETTY_NAME");
  if (!pretty.empty()) return pretty;
  std::string name = value_of(values, "NAME");
  if (name.empty()) name = "Linux";
  std::string version = value_of(values, "VERSION_ID");
  // NAME=Debian with VERSION_ID="12" gives "Debian 12"; without VERSION_ID it gives "Debian".
  return version.empty() ? name : name + " " + version;
}

std::string os_label_from(const std::optional<std::string>& os_release, std::string_view kernel_release) {
  std::string name = os_release ? os_release_name(*os_release) : std::string("Linux");
  return fmt::format("{} (build {})", name, kernel_release);
}

std::string os_version_label() {
  auto os_release = read_file("/etc/os-release");
  if (!os_release) os_release = read_file("/usr/lib/os-release");
  utsname system{};
  std::string release = uname(&system) == 0 ? std::string(system.release) : std::string("inconnu");
  return os_label_from(os_release, release);
}

}  // namespace velmar::platform
