// The mark a refusal for lack of rights carries, read from an SFTP status or a server tool's output.
#include "remote/remote_denial.hpp"

#include <gtest/gtest.h>

namespace velmar::remote {
namespace {

using ssh::sftp::SftpError;

// Decides whether a failure means missing rights, from an SFTP error or from the text a server
// tool printed. For an SFTP error, the message gets a fixed mark and a separator byte in front;
// otherwise it comes back unchanged.
TEST(RemoteDenial, OnlyThePermissionStatusIsMarked) {
  EXPECT_EQ(marked_if_denied(SftpError::status(ssh::sftp::kStatusPermissionDenied, "no"), "Suppression de /a : x"),
            "VELMAR_ERR:permission_denied\x1fSuppression de /a : x");
  // The status code decides, not the server's wording, so a general failure saying `Permission
  // denied` stays unmarked.
  EXPECT_EQ(marked_if_denied(SftpError::status(ssh::sftp::kStatusFailure, "Permission denied"), "t"), "t");
  EXPECT_EQ(marked_if_denied(SftpError::timeout(), "t"), "t");
}

TEST(RemoteDenial, ToolOutputEndingWithEaccesOrEperm) {
  struct Case {
    const char* output;
    bool denied;
  };
  // The denied rows have the reason at the very end, line breaks aside. The same words inside a
  // quoted path or mode do not count.
  const Case cases[] = {
      {"rm: cannot remove '/srv/r/f': Permission denied", true},
      {"chmod: changing permissions of '/srv/r': Operation not permitted", true},
      {"rm: cannot remove '/srv/a/x': Directory not empty\nrm: cannot remove '/srv/b': Permission denied\n", true},
      {"chmod: changing permissions of '/srv/r': Operation not permitted\r\n", true},
      {"rm: cannot remove '/srv/Permission denied': No such file or directory", false},
      {"rm: cannot remove '/srv/x: Permission denied/y': Read-only file system", false},
      {"chmod: invalid mode: 'Permission denied'", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(output_reports_denial(c.output), c.denied) << c.output;
}

}  // namespace
}  // namespace velmar::remote
