// The claims that keep two live transfers off one partial file: which names
// meet (one server, whatever the account; one path, however spelled) and
// which never do (other servers, the local disk).
#include "runtime/command_error.hpp"
#include "transfer/partial_claim.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace velmar::transfer {
namespace {

std::string refusal(const std::string& shown) {
  return "Un autre transfert écrit déjà dans " + shown + " : attendez qu'il se termine.";
}

TEST(PartialClaim, ServerOfAConnectionId) {
  EXPECT_EQ(server_of_connection("ana@example.org:22#3"), "example.org:22");
  EXPECT_EQ(server_of_connection("odd@name@10.0.0.1:2222#14"), "10.0.0.1:2222");
  EXPECT_EQ(server_of_connection("[::1]:22"), "[::1]:22");
}

TEST(PartialClaim, OneServerAndPathIsOneClaim) {
  PartialClaim held("ana@example.org:22#1", "/srv/a.iso.velmarpart");
  struct Case {
    const char* connection;
    const char* partial;
    bool refused;
  };
  const Case cases[] = {
      {"ana@example.org:22#1", "/srv/a.iso.velmarpart", true},     // the same connection
      {"bob@example.org:22#7", "/srv/a.iso.velmarpart", true},     // another account on that server
      {"ana@example.org:22#2", "/srv//./a.iso.velmarpart", true},  // another spelling of the path
      {"ana@example.org:2222#3", "/srv/a.iso.velmarpart", false},  // another server
      {"ana@other.org:22#4", "/srv/a.iso.velmarpart", false},
      {"ana@example.org:22#5", "/srv/b.iso.velmarpart", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.connection) + " " + c.partial);
    std::unique_ptr<PartialClaim> second;
    try {
      second = std::make_unique<PartialClaim>(c.connection, c.partial);
      EXPECT_FALSE(c.refused);
    } catch (const CommandError& error) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(error.what(), refusal(c.partial));
    }
  }
  // The local disk's partial of the same path is another file.
  PartialClaim local("/srv/a.iso.velmarpart");
}

TEST(PartialClaim, FreeAgainOnceReleased) {
  {
    PartialClaim first("ana@example.org:22#1", "/srv/c.velmarpart");
    EXPECT_THROW(PartialClaim("ana@example.org:22#2", "/srv/c.velmarpart"), CommandError);
  }
  PartialClaim again("ana@example.org:22#2", "/srv/c.velmarpart");
  // A refused claim leaves the holder's in place.
  EXPECT_THROW(PartialClaim("bob@example.org:22#3", "/srv/c.velmarpart"), CommandError);
  EXPECT_THROW(PartialClaim("bob@example.org:22#3", "/srv/c.velmarpart"), CommandError);
}

}  // namespace
}  // namespace velmar::transfer
