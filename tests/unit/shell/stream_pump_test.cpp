// The payload of the run and tail events: base64 of the raw bytes, nothing sent for nothing.
#include "shell/stream_pump.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::shell {
namespace {

TEST(StreamChunk, CarriesTheRawBytesInStandardBase64) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xff\xfe\x00", 3), "//4A"},
      {"\xc3", "ww=="},  // half a character stays half a character
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(stream_chunk("tail-1", bytes), (Json{{"id", "tail-1"}, {"data", text}}));
  EXPECT_EQ(stream_chunk("tail-1", "").dump(), R"({"id":"tail-1","data":""})");
}

TEST(StreamChunk, FlushingNothingSendsNothing) {
  std::vector<std::pair<std::string, Json>> sent;
  StreamEvents emit = [&](std::string_view event, const Json& payload) { sent.emplace_back(event, payload); };
  flush_output(emit, "script:data", "run-0", "");
  EXPECT_TRUE(sent.empty());
  flush_output(emit, "script:data", "run-0", "ok\n");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::pair(std::string("script:data"), Json{{"id", "run-0"}, {"data", "b2sK"}}));
}

}  // namespace
}  // namespace velmar::shell
