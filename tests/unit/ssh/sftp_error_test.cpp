// The SFTP client's failure descriptions, which reach the interface as they are.
#include "ssh/sftp/sftp_error.hpp"

#include <gtest/gtest.h>

namespace velmar::ssh::sftp {
namespace {

TEST(SftpError, StatusDescriptionsNameTheCodeAndCarryTheServerMessage) {
  struct Case {
    std::uint32_t code;
    std::string description;
  };
  // Codes 0 to 8 have a fixed name; 9 stands for a code outside that table, whose number goes into
  // the text instead.
  std::vector<Case> cases = {
      {0, "Ok: msg"},
      {1, "Eof: msg"},
      {2, "No such file: msg"},
      {3, "Permission denied: msg"},
      {4, "Failure: msg"},
      {5, "Bad message: msg"},
      {6, "No connection: msg"},
      {7, "Connection lost: msg"},
      {8, "Operation unsupported: msg"},
      {9, "Statut inconnu 9: msg"},
  };
  for (const Case& c : cases) {
    SftpError error = SftpError::status(c.code, "msg");
    EXPECT_EQ(error.description(), c.description);
    EXPECT_STREQ(error.what(), c.description.c_str());
    EXPECT_EQ(error.kind(), SftpErrorKind::status);
    EXPECT_EQ(error.status_code(), c.code);
    EXPECT_EQ(error.server_message(), "msg");
  }
  // An empty server message still leaves the separator ": " at the end of description();
  // said_once() is the form without it.
  EXPECT_EQ(SftpError::status(2, "").description(), "No such file: ");
}

TEST(SftpError, SaidOnceDropsAServerMessageThatOnlyRepeatsTheStatusName) {
  struct Case {
    SftpError error;
    std::string text;
  };
  // The message is dropped when it is empty or equals the whole status name, ignoring case. A
  // message that merely starts with the name, such as "No such file or directory", adds something
  // and stays. The rule is for statuses: an I/O error keeps its prefix even when its text is a
  // status name.
  const Case cases[] = {
      {SftpError::status(2, "No such file"), "No such file"},
      {SftpError::status(3, "permission DENIED"), "Permission denied"},
      {SftpError::status(2, ""), "No such file"},
      {SftpError::status(4, "quota exceeded"), "Failure: quota exceeded"},
      {SftpError::status(2, "No such file or directory"), "No such file: No such file or directory"},
      {SftpError::timeout(), "Timeout"},
      {SftpError::io("No such file"), "I/O: No such file"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.said_once(), c.text) << c.error.description();
}

TEST(SftpError, OtherKindsUseTheirFixedWording) {
  EXPECT_EQ(SftpError::timeout().description(), "Timeout");
  EXPECT_EQ(SftpError::timeout().kind(), SftpErrorKind::timeout);
  EXPECT_EQ(SftpError::unexpected_packet().description(), "Unexpected packet");
  EXPECT_EQ(SftpError::io("canal fermé").description(), "I/O: canal fermé");
  EXPECT_EQ(SftpError::limit_exceeded("trop").description(), "Limit exceeded: trop");
  EXPECT_EQ(SftpError::unexpected_behavior("bizarre").description(), "Unexpected behavior: bizarre");

  // A write error keeps the description of the error it is built from and adds a byte count, here
  // 65536. "Failure: Failure" shows that description() does not drop the repetition.
  SftpWriteError partial(SftpError::status(4, "Failure"), 65536);
  EXPECT_EQ(partial.description(), "Failure: Failure");
  EXPECT_EQ(partial.acknowledged(), 65536u);
}

}  // namespace
}  // namespace velmar::ssh::sftp
