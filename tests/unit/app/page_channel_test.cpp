// Page channels as command arguments and as a stream's output: the "__CHANNEL__:<id>" form,
// numbered byte packets to the calling window, the end marker, and the base64 the page reads.
#include "app/page_channel.hpp"
#include "../support/test_support.hpp"
#include "app/command_args.hpp"
#include "platform/channel_packet.hpp"

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

TEST(PageChannel, ArgumentsNameAChannelOrGetTheArgumentError) {
  EXPECT_EQ(CommandArgs("shell_open", Json{{"output", "__CHANNEL__:17"}}).channel("output"), 17u);
  // This id does not fit in 32 bits, so it shows that the full 64-bit value survives.
  EXPECT_EQ(CommandArgs("shell_open", Json{{"output", "__CHANNEL__:1765000000000123"}}).channel("output"),
            1765000000000123u);
  // In order: no prefix, no digits, a sign, a trailing letter, a number instead of a string, and a
  // value above the unsigned 64-bit maximum, which must be refused and not wrapped.
  const Json refused[] = {Json("17"),
                          Json("__CHANNEL__:"),
                          Json("__CHANNEL__:-1"),
                          Json("__CHANNEL__:1x"),
                          Json(17),
                          Json("__CHANNEL__:99999999999999999999")};
  for (const Json& value : refused) {
    SCOPED_TRACE(value.dump());
    try {
      CommandArgs("shell_open", Json{{"output", value}}).channel("output");
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("invalid args `output` for command `shell_open`: "))
          << error.what();
    }
  }
  EXPECT_THROW(CommandArgs("shell_open", Json::object()).channel("output"), CommandError);
}

TEST(PageChannel, PacketsAreNumberedInOrderAndEndWithTheMarker) {
  test::RecordingEvents host;
  {
    // The inner scope matters: the end marker is sent when the channel is destroyed, so the
    // packets are read after the closing brace.
    PageByteChannel channel(host, "w2", 9);
    // The explicit length keeps the zero byte and what follows it; built from the bare literal,
    // the string would stop after 4 of the 6 bytes.
    channel.send(std::string("\x1b[0m\0\xff", 6));
    channel.send("b");
  }
  auto packets = host.packets();
  // Two sends and the marker, which takes the next number, 2, like any packet.
  ASSERT_EQ(packets.size(), 3u);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].label, "w2");
    EXPECT_EQ(packets[i].channel_id, 9u);
    EXPECT_EQ(packets[i].index, i);
  }
  EXPECT_EQ(packets[0].bytes, std::string("\x1b[0m\0\xff", 6));
  EXPECT_FALSE(packets[1].end);
  EXPECT_TRUE(packets[2].end);
}

TEST(PageChannel, BytesTravelAsPaddedStandardBase64) {
  // Lengths of one, two and three bytes cover both paddings and none. The bytes 00 ff fe split
  // into the 6-bit values 0, 15, 63 and 62, giving "AP/+", so both symbols of the standard
  // alphabet are exercised.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {std::string("\0\xff\xfe", 3), "AP/+"},
      {"\x1b[31m", "G1szMW0="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(platform::channel_base64(bytes), text);
}

}  // namespace
}  // namespace velmar::app
