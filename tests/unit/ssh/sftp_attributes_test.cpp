/*
 * Checks that is_dir() goes by the whole file type in the permission word, and is false when no
 * permissions were sent.
 */
#include "ssh/sftp/sftp_attributes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace velmar::ssh::sftp {
namespace {

TEST(SftpAttributes, OnlyTheFolderTypeIsAFolder) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> permissions;
    bool folder;
  };
  // Socket 0140755 and block device 0060660 also contain the folder bit 0040000, so testing that
  // bit alone would wrongly accept them.
  const Case cases[] = {
      {"folder", 0040755, true},
      {"file", 0100644, false},
      {"link", 0120777, false},
      {"socket", 0140755, false},
      {"block device", 0060660, false},
      {"character device", 0020666, false},
      {"fifo", 0010644, false},
      {"no permissions sent", std::nullopt, false},
  };
  for (const Case& item : cases) {
    SftpAttributes attrs;
    attrs.permissions = item.permissions;
    EXPECT_EQ(attrs.is_dir(), item.folder) << item.what;
  }
}

}  // namespace
}  // namespace velmar::ssh::sftp
