/*
 * Checks the system label in three steps: the name taken from os-release text, the label joined
 * from that name and a kernel release, and the label of the running machine compared with what
 * uname reports.
 */
#include "platform/os_label.hpp"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace velmar::platform {
namespace {

TEST(OsLabel, NameFromOsRelease) {
  struct Case {
    const char* text;
    const char* name;
  };
  // A non-empty PRETTY_NAME wins wherever it stands, then NAME with VERSION_ID if present, then
  // plain "Linux". Inside double quotes a backslash escapes only the quote, dollar, backslash and
  // backtick, so \n stays two characters.
  const Case cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Fedora\nPRETTY_NAME='Fedora Linux 40 (Workstation Edition)'\n", "Fedora Linux 40 (Workstation Edition)"},
      {"PRETTY_NAME=Arch\n", "Arch"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME \\\\ \\`x\\` \\n\"\n", "Say \"hi\" $HOME \\ `x` \\n"},
      {"PRETTY_NAME=My\\ Linux\n", "My Linux"},
      {"# a comment\n\n  PRETTY_NAME=\"Spaced\"  \r\n", "Spaced"},
      {"NAME=\"Alpine Linux\"\nVERSION_ID=3.20.1\n", "Alpine Linux 3.20.1"},
      {"NAME=\"Void\"\n", "Void"},
      {"VERSION_ID=7\n", "Linux 7"},
      {"PRETTY_NAME=\"\"\nNAME=Gentoo\n", "Gentoo"},
      {"", "Linux"},
      {"garbage without equals\n=x\n", "Linux"},
  };
  for (const auto& c : cases) EXPECT_EQ(os_release_name(c.text), c.name) << c.text;
}

TEST(OsLabel, Shape) {
  EXPECT_EQ(os_label_from(std::string("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"), "6.1.0-18-amd64"),
            "Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64)");
  EXPECT_EQ(os_label_from(std::nullopt, "6.1.0"), "Linux (build 6.1.0)");
}

TEST(OsLabel, ThisMachine) {
  utsname system{};
  ASSERT_EQ(uname(&system), 0);
  std::string label = os_version_label();
  std::string suffix = std::string(" (build ") + system.release + ")";
  // Guards the unsigned subtraction below, which would wrap for a label shorter than the suffix
  // and make `substr` throw.
  ASSERT_GT(label.size(), suffix.size());
  EXPECT_EQ(label.substr(label.size() - suffix.size()), suffix);
}

}  // namespace
}  // namespace velmar::platform
