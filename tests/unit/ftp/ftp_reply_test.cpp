/*
 * Checks how FTP reply lines become an FtpReply, and how ports, paths, sizes, times and features
 * are then drawn from its text. The helper read feeds lines to a ReplyReader until it reports done
 * and only then takes the reply. The later tests build FtpReply values by hand, so they depend on
 * the code and text alone. Malformed input shows up either as an FtpError text or as a neutral
 * value such as nullopt, 0 or false, depending on the function. The guard on outgoing arguments
 * and the marked error format are checked here too.
 */
#include "ftp/ftp_commands.hpp"
#include "ftp/ftp_reply.hpp"
#include "runtime/command_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::ftp {
namespace {

// The reply the reader makes of these lines, or the error text it throws.
std::string read(const std::vector<std::string>& lines) {
  ReplyReader reader;
  try {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (reader.add_line(lines[i]) == ReplyReader::Step::done) {
        // A reply that completes before the last line given gets its own result, so a case cannot
        // pass with lines left unread.
        if (i + 1 != lines.size()) return "ended early";
        FtpReply reply = reader.take();
        return std::to_string(reply.code) + "|" + reply.text;
      }
    }
  } catch (const FtpError& error) {
    return error.what();
  }
  // The reader accepted each line but still waits for the closing one.
  return "more";
}

TEST(FtpReplyReader, ReadsSingleAndMultiLineReplies) {
  struct Case {
    std::vector<std::string> lines;
    std::string expected;
  };
  // A line opens a reply with exactly three digits followed by a space, a dash or nothing. After a
  // dash, only the same code followed by a space or the line's end closes it. Trailing blanks and
  // the carriage return go, while leading spaces stay.
  const std::vector<Case> cases = {
      {{"220 Welcome\r"}, "220|220 Welcome"},
      {{"220"}, "220|220"},
      {{"257 \"/\" is the current directory  \t\r"}, "257|257 \"/\" is the current directory"},
      {{"230-Hello", "  more text", "230 done"}, "230|230-Hello\n  more text\n230 done"},
      // Another code, or the same code with a dash, does not end it.
      {{"230-a", "220 not yet", "230-still", "230 end "}, "230|230-a\n220 not yet\n230-still\n230 end"},
      {{"230-a", "230"}, "230|230-a\n230"},
      {{"230-a", "b"}, "more"},
      {{"hello"}, "Response contains an invalid syntax"},
      {{"22 short"}, "Response contains an invalid syntax"},
      {{"2200 four digits"}, "Response contains an invalid syntax"},
      {{"220x"}, "Response contains an invalid syntax"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.lines), c.expected) << c.lines.front();
}

TEST(FtpReplyReader, RefusesAReplyPastItsBound) {
  std::vector<std::string> lines{"230-start"};
  std::string filler(1000, 'x');
  // Each filler adds 1001 to total, its newline included, and the loop stops only once total has
  // passed the bound. The lines never close the reply, so a reader without a bound would answer
  // "more".
  for (std::size_t total = 0; total <= kMaxReplyBytes; total += filler.size() + 1) lines.push_back(filler);
  EXPECT_EQ(read(lines), "Response contains an invalid syntax");
  // The bound holds for a single line as well: the four characters of "230 " take this one past
  // it.
  EXPECT_EQ(read({"230 " + std::string(kMaxReplyBytes, 'y')}), "Response contains an invalid syntax");
}

TEST(FtpReplyText, DescribesAnUnexpectedReply) {
  EXPECT_EQ(describe_unexpected({530, "530 Login incorrect."}), "Invalid response: [530] 530 Login incorrect.");
  EXPECT_EQ(describe_unexpected({550, "550-a\n550 b"}), "Invalid response: [550] 550-a\n550 b");
  // A lone E9 byte is not valid UTF-8. The whole text is then left out, not just the bad byte, and
  // the code still shows.
  EXPECT_EQ(describe_unexpected({550, "550 caf\xe9"}), "Invalid response: [550] ");
}

TEST(FtpReplyText, PassivePortAndQuotedPath) {
  // The last two of the six numbers give the port as high * 256 + low: 195 * 256 + 80 = 50000, and
  // 4 * 256 + 1 = 1025. Parentheses are not required, and a group with too few numbers, such as
  // (1,2), is passed over.
  EXPECT_EQ(passive_port({227, "227 Entering Passive Mode (10,0,0,5,195,80)."}), 50000);
  EXPECT_EQ(passive_port({227, "227 =127,0,0,1,4,1"}), 1025);
  EXPECT_EQ(passive_port({227, "227 Entering Passive Mode (1,2) then (127,0,0,1,0,21)"}), 21);
  auto error_of = [](auto call) -> std::string {
    try {
      call();
    } catch (const FtpError& error) {
      return error.what();
    }
    return "";
  };
  // Six numbers with one above 255 are reported as a bad address, unlike a text with no such
  // group, which is a syntax error.
  EXPECT_EQ(error_of([] { passive_port({227, "227 (300,0,0,1,1,1)"}); }), "Invalid address: 227 (300,0,0,1,1,1)");
  EXPECT_EQ(error_of([] { passive_port({227, "227 nothing here"}); }), "Response contains an invalid syntax");

  EXPECT_EQ(quoted_path({257, "257 \"/home/a\" is the current directory"}), "/home/a");
  // The path runs from the first quote to the last, and doubled quotes inside it stay doubled.
  EXPECT_EQ(quoted_path({257, "257 \"/a \"\"b\"\"\" created"}), "/a \"\"b\"\"");
  EXPECT_EQ(error_of([] { quoted_path({257, "257 no quotes"}); }), "Invalid response: [257] 257 no quotes");
  EXPECT_EQ(error_of([] { quoted_path({257, "257 \"one"}); }), "Invalid response: [257] 257 \"one");
}

TEST(FtpArgumentGuard, RefusesLineBreaksAndNulWithTheLabel) {
  auto refusal = [](std::string_view label, std::string_view value) -> std::string {
    try {
      check_ftp_argument(label, value);
    } catch (const CommandError& error) {
      return error.what();
    }
    return "passes";
  };
  const std::string line_break =
      "Chemin refusé : un retour à la ligne dans un argument FTP permettrait d'injecter une commande.";
  EXPECT_EQ(refusal("Chemin", "/a\nDELE b"), line_break);
  EXPECT_EQ(refusal("Chemin", "/a\r"), line_break);
  EXPECT_EQ(refusal("Chemin", "\r\n"), line_break);
  // The explicit length matters: built from the bare literal, the view would stop at the nul and
  // hold only "a".
  EXPECT_EQ(refusal("Chemin", std::string_view("a\0b", 3)),
            "Chemin refusé : un caractère nul dans un argument FTP couperait la commande.");
  EXPECT_EQ(refusal("Hôte", "h\n"),
            "Hôte refusé : un retour à la ligne dans un argument FTP permettrait d'injecter une commande.");
  EXPECT_EQ(refusal("Chemin", "a\tb"), "passes");
  EXPECT_EQ(refusal("Chemin", ""), "passes");
  // The code and the message are split by the 0x1F control character, so colons and spaces in the
  // message cannot be mistaken for the boundary.
  EXPECT_EQ(marked_error("read_dir", "/srv/x : Invalid response: [550] 550 no"),
            "VELMAR_ERR:read_dir\x1f/srv/x : Invalid response: [550] 550 no");
}

TEST(FtpReplyValues, SizeIsTheNumberAtTheEnd) {
  struct Case {
    FtpReply reply;
    std::optional<std::uint64_t> size;
  };
  // The number must be a whole word at the end, trailing blanks aside, which is why x42 gives
  // nothing. The largest 64-bit value fits; one more gives nullopt instead of wrapping to 0.
  const Case cases[] = {
      {{213, "213 1048577"}, 1048577},
      {{213, "213 0"}, 0},
      {{213, "213 File status: 42  "}, 42},
      {{213, "213 18446744073709551615"}, UINT64_MAX},
      {{213, "213 18446744073709551616"}, std::nullopt},
      {{213, "213"}, std::nullopt},
      {{213, "213 x42"}, std::nullopt},
      {{550, "550 12"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(size_of_reply(c.reply), c.size) << c.reply.text;
}

TEST(FtpReplyValues, ModificationTimeIsFourteenDigitsOfAPossibleUtcTime) {
  struct Case {
    const char* text;
    std::uint64_t mtime;
  };
  // 2021-03-04 is day 18690 since 1970: 18690 * 86400 + 5 * 3600 + 6 * 60 + 7 = 1614834367. A
  // fraction is dropped. Impossible dates, a second of 60, times before 1970 and a wrong digit
  // count all give 0, the same value as the epoch itself.
  const Case cases[] = {
      {"213 20210304050607", 1614834367},
      {"213 20210304050607.250", 1614834367},
      {"213 19700101000000", 0},
      {"213 19700101000001", 1},
      {"213 19691231235959", 0},
      {"213 20240229120000", 1709208000},
      {"213 20230229120000", 0},
      {"213 20210230120000", 0},
      {"213 20210304240000", 0},
      {"213 20210304056000", 0},
      {"213 20210304050660", 0},
      {"213 20211304050607", 0},
      {"213 2021030405060", 0},
      {"213 202103040506071", 0},
      {"213 x20210304050607", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mtime_of_reply({213, c.text}), c.mtime) << c.text;
  EXPECT_EQ(mtime_of_reply({550, "550 20210304050607"}), 0u);
}

TEST(FtpReply, FeaturesAreTheFirstWordsOfTheInnerLines) {
  // ProFTPD's and vsftpd's FEAT replies, in short.
  const FtpReply proftpd{211, "211-Features:\n LANG en-US*\n MDTM\n MFMT\n MLST modify*;perm*;size*;type*;\n 211 End"};
  const FtpReply vsftpd{211, "211-Features:\n EPSV\n MDTM\n PASV\n REST STREAM\n SIZE\n211 End"};
  EXPECT_TRUE(offers_feature(proftpd, "MFMT"));
  // Names compare without regard to case.
  EXPECT_TRUE(offers_feature(proftpd, "mlst"));
  EXPECT_FALSE(offers_feature(vsftpd, "MFMT"));
  EXPECT_TRUE(offers_feature(vsftpd, "REST"));
  EXPECT_FALSE(offers_feature(vsftpd, "STREAM"));  // a parameter, not a feature
  EXPECT_FALSE(offers_feature({211, "211 MFMT"}, "MFMT"));  // the reply's own line names nothing
  EXPECT_FALSE(offers_feature({500, "500-x\n MFMT\n500 End"}, "MFMT"));
  // The whole first word must match, so a longer name that starts with the wanted one does not
  // count.
  EXPECT_FALSE(offers_feature({211, "211-Features:\n MFMTX\n211 End"}, "MFMT"));
}

}  // namespace
}  // namespace velmar::ftp
