// The listing record of an SFTP entry (attribute blocks the loopback sshd
// never sends) and the path guard of the recursive removal.
#include "remote/remote_file_commands.hpp"

#include <gtest/gtest.h>

namespace velmar::remote {
namespace {

using ssh::sftp::SftpAttributes;
using ssh::sftp::SftpName;

SftpName named(std::string name, SftpAttributes attrs) { return SftpName{std::move(name), "", std::move(attrs)}; }

TEST(EntryInfoFromSftp, AttributesBecomeTheRecord) {
  struct Case {
    const char* label;
    SftpAttributes attrs;
    std::string json;
  };
  const Case cases[] = {
      {"file", {.size = 12, .permissions = 0100644, .times = ssh::sftp::SftpTimes{7, 4000000000u}},
       R"({"name":"n","is_dir":false,"size":12,"mode":420,"mtime":4000000000})"},
      {"folder keeps the server's size", {.size = 4096, .permissions = 040755},
       R"({"name":"n","is_dir":true,"size":4096,"mode":493})"},
      {"link to anything is a file", {.size = 3, .permissions = 0120777}, R"({"name":"n","is_dir":false,"size":3,"mode":511})"},
      // They share the folder's bit; the whole type field decides.
      {"a block device is no folder", {.permissions = 060660}, R"({"name":"n","is_dir":false,"size":0,"mode":432})"},
      {"a socket is no folder", {.permissions = 0140755}, R"({"name":"n","is_dir":false,"size":0,"mode":493})"},
      {"set-id bits stay in the mode", {.permissions = 0104755}, R"({"name":"n","is_dir":false,"size":0,"mode":2541})"},
      {"nothing announced", {}, R"({"name":"n","is_dir":false,"size":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto info = entry_info_from_sftp(named("n", c.attrs));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(text::entry_info_json(*info).dump(), c.json);
  }
}

TEST(EntryInfoFromSftp, NamesThePageCannotUseAreLeftOut) {
  // A name holding U+E000..U+E0FF itself would read as raw bytes: left out.
  for (std::string name : {"", ".", "..", "a/b", "a\\b", "tab\there", "line\nbreak", "nel\xC2\x85", "del\x7F",
                           "\xEE\x80\x80", "caf\xE9\xEE\x83\xA9"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(entry_info_from_sftp(named(name, {})).has_value());
  }
  for (std::string name : {"...", " lead", "é", "日本", "\xEE\x84\x80"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(entry_info_from_sftp(named(name, {}))->name, name);
  }
  // Bytes that are not UTF-8 travel through the raw-byte mapping, each to its own name.
  EXPECT_EQ(entry_info_from_sftp(named("caf\xE9", {}))->name, "caf\xEE\x83\xA9");
  EXPECT_EQ(entry_info_from_sftp(named("cut\xC3", {}))->name, "cut\xEE\x83\x83");
}

TEST(RecursiveRemovalGuard, RefusesRootRelativeAndParentParts) {
  for (const char* path : {"", "/", "//", "///", "/.", "/./", "/./.", "//.//", "srv/a", ".", "./srv",
                           "/srv/../etc", "/srv/a/..", "/..", "/srv/../"}) {
    SCOPED_TRACE(path);
    try {
      check_recursive_removal_path(path);
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Chemin refusé pour une suppression récursive : ") + path);
    }
  }
  for (const char* path : {"/srv", "/srv//a", "/srv/./a", "/srv/a/", "/srv/...", "/..a", "/.x", "//srv"}) {
    SCOPED_TRACE(path);
    EXPECT_NO_THROW(check_recursive_removal_path(path));
  }
}

}  // namespace
}  // namespace velmar::remote
