// Text reads and writes and the stat of one path, against the real vsftpd servers and the fake server for a slow
// link, SIZE answered for a folder and MDTM replies no real server gives.
#include "ftp_test_support.hpp"

#include "ftp/ftp_text.hpp"

#include <sys/stat.h>

namespace velmar::ftp::testing {
namespace {

// Read in binary so that NULs and bytes outside ASCII compare exactly. A file that cannot be
// opened also gives an empty string, so a check against "" would not tell a missing file from an
// empty one.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The whole answer is compared at once: a missing or extra key fails the test just as a wrong
// value does.
Json stat_json(bool exists, bool is_dir, std::uint64_t size, std::uint64_t mtime) {
  Json answer = Json::object();
  answer["exists"] = exists;
  answer["isDir"] = is_dir;
  answer["size"] = size;
  answer["mtime"] = mtime;
  return answer;
}

class FtpText : public FtpTest {
 protected:
  std::string plain() { return connect(params(plain_port(), false)); }
};

TEST_F(FtpText, ReadsWithinTheCapAndWritesBackByteForByte) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "TLS" : "plain");
    const std::string id = connect(params(secure ? tls_port() : plain_port(), secure));
    const std::string latin = folder_ + (secure ? "/latin-tls.txt" : "/latin.txt");
    // The explicit length keeps the NUL, which is the 13th and last byte taken; without it the
    // string would stop after \xff. The \xe9, \xe8 and \xff bytes are not valid UTF-8 here, so the
    // text handed back by the read has to carry them in a form that the write turns into the same
    // bytes.
    make_file(latin, std::string("caf\xe9 cr\xe8me\n\xff\x00z", 13));
    const Json text = sync(runtime_, ftp_read_text(pool_, id, latin, 1000));
    EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, id, latin, text.get<std::string>())), Json(nullptr));
    EXPECT_EQ(read_all(disk(latin)), std::string("caf\xe9 cr\xe8me\n\xff\x00z", 13));

    const std::string big = folder_ + (secure ? "/big-tls.txt" : "/big.txt");
    make_file(big, std::string(5u << 20, 'a'));
    EXPECT_EQ(sync(runtime_, ftp_read_text(pool_, id, big, 0)), Json(""));
    // The caller's cap cannot raise the read above kTextReadLimit: 6 MiB is asked of a 5 MiB file
    // and the limit comes back. This needs a limit of at most 5 MiB; with a higher one, the file
    // above must grow too.
    EXPECT_EQ(sync(runtime_, ftp_read_text(pool_, id, big, 6u << 20)).get<std::string>().size(), kTextReadLimit);
    EXPECT_EQ(sync(runtime_, ftp_read_text(pool_, id, big, 10)), Json("aaaaaaaaaa"));
    // The capped reads leave the connection as it was.
    EXPECT_EQ(sync(runtime_, ftp_read_text(pool_, id, latin, 3)), Json("caf"));

    const std::string empty = folder_ + (secure ? "/empty-tls.txt" : "/empty.txt");
    // Starts with contents, so the size of 0 below can only come from the save. file_size throws
    // on a missing file, which read_all would show as empty.
    make_file(empty, "something");
    EXPECT_EQ(sync(runtime_, ftp_write_text(pool_, id, empty, "")), Json(nullptr));
    EXPECT_EQ(fs::file_size(disk(empty)), 0u);
  }
}

TEST_F(FtpText, ACappedReadOverASlowLinkAnswersItsBytes) {
  if (!has_fake()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  // The fake has a root of its own, outside folder_, so the pid keeps parallel runs apart and the
  // test removes the file itself.
  const std::string name = "/slow-" + std::to_string(::getpid()) + ".txt";
  const fs::path on_disk = fs::path(env("VELMAR_FAKE_FTP_ROOT")) / name.substr(1);
  std::string contents;
  // Numbered lines make a lost, repeated or shifted block show up in the comparison, which a run
  // of one letter would hide. The last line takes the contents just past 10 MiB, far more than the
  // 512 KiB read.
  for (std::size_t line = 0; contents.size() < (10u << 20); ++line) contents += "line " + std::to_string(line) + "\n";
  std::ofstream(on_disk, std::ios::binary) << contents;
  const std::string id = fake("throttled");
  EXPECT_EQ(sync(runtime_, ftp_read_text(pool_, id, name, 512u << 10)), Json(contents.substr(0, 512u << 10)));
  // A right answer here shows that the replies are still in step after a transfer left unfinished.
  EXPECT_EQ(sync(runtime_, ftp_home_dir(pool_, id)), Json("/"));
  std::error_code ignored;
  fs::remove(on_disk, ignored);
}

// No connection is called "nobody", so a lookup done first would answer with the unknown
// connection error. The last check, with a harmless path, shows that very error.
TEST_F(FtpText, LineBreaksAndNulAreRefusedBeforeTheLookup) {
  const std::string refusal = "Chemin refusé : un retour à la ligne dans un argument FTP permettrait d'injecter une "
                              "commande.";
  for (std::string path : {std::string("/a\r\nDELE /b"), std::string("/a\n"), std::string("/a\r")}) {
    EXPECT_EQ(error_of(runtime_, ftp_read_text(pool_, "nobody", path, 10)), refusal);
    EXPECT_EQ(error_of(runtime_, ftp_write_text(pool_, "nobody", path, "x")), refusal);
    EXPECT_EQ(error_of(runtime_, ftp_stat(pool_, "nobody", path)), refusal);
  }
  const std::string nul = "Chemin refusé : un caractère nul dans un argument FTP couperait la commande.";
  // The length 4 carries the path past its NUL; a plain literal would be just "/a" and pass the
  // check.
  EXPECT_EQ(error_of(runtime_, ftp_read_text(pool_, "nobody", std::string("/a\0b", 4), 10)), nul);
  EXPECT_EQ(error_of(runtime_, ftp_stat(pool_, "nobody", "/a")), "Connexion inconnue : nobody. Reconnecte-toi.");
}

// vsftpd refuses to send a FIFO (it opens without waiting and wants a regular file): the read fails at once and the
// connection goes on answering.
TEST_F(FtpText, AServerFifoIsRefusedAndTheConnectionAnswersOn) {
  const std::string id = plain();
  const std::string fifo = folder_ + "/pipe";
  ASSERT_EQ(::mkfifo(disk(fifo).c_str(), 0644), 0);
  own(disk(fifo));
  // Only the start is compared, since what follows the path depends on the server's reply.
  EXPECT_TRUE(
      error_of(runtime_, ftp_read_text(pool_, id, fifo, 100)).starts_with("VELMAR_ERR:read_dir\x1f" + fifo + " : "));
  make_file(folder_ + "/plain.txt", "ok");
  EXPECT_EQ(sync(runtime_, ftp_read_text(pool_, id, folder_ + "/plain.txt", 100)), Json("ok"));
}

TEST_F(FtpText, StatTellsFilesFoldersAndMissingPaths) {
  const std::string id = plain();
  const std::string file = folder_ + "/seen.txt";
  make_file(file, "12345");
  struct stat info {};
  ASSERT_EQ(::stat(disk(file).c_str(), &info), 0);
  // The expected time is taken from the disk in whole seconds, not from the clock, so a slow run
  // cannot shift it.
  const auto mtime = static_cast<std::uint64_t>(info.st_mtime);
  EXPECT_EQ(sync(runtime_, ftp_stat(pool_, id, file)), stat_json(true, false, 5, mtime));
  // The home folder is asked before and after the stat of a folder: a stat that changes the
  // session's current folder has to put it back.
  const Json before = sync(runtime_, ftp_home_dir(pool_, id));
  const Json folder = sync(runtime_, ftp_stat(pool_, id, folder_));
  EXPECT_EQ(folder["exists"], true);
  EXPECT_EQ(folder["isDir"], true);
  EXPECT_EQ(folder["size"], 0);
  EXPECT_EQ(sync(runtime_, ftp_home_dir(pool_, id)), before);
  // A missing path is an ordinary answer with zeros, not an error.
  EXPECT_EQ(sync(runtime_, ftp_stat(pool_, id, folder_ + "/nowhere")), stat_json(false, false, 0, 0));
}

TEST_F(FtpText, StatOfWhatOnlyTheFakeAnswers) {
  if (!has_fake()) GTEST_SKIP() << "no fake FTP server: python3-pyftpdlib is missing";
  const std::string folder = "/statdir-" + std::to_string(::getpid());
  const fs::path on_disk = fs::path(env("VELMAR_FAKE_FTP_ROOT")) / folder.substr(1);
  fs::create_directories(on_disk);
  const std::string sizes = fake("sizedir");
  // The path is a folder on the disk, yet a size in reply is enough for it to be reported as a
  // file that exists.
  const Json answer = sync(runtime_, ftp_stat(pool_, sizes, folder));
  EXPECT_EQ(answer["exists"], true);
  EXPECT_EQ(answer["isDir"], false);
  EXPECT_EQ(answer["size"], 4096);
  fs::remove(on_disk);

  const std::string times = fake("mdtm");
  struct Case {
    const char* name;
    std::uint64_t mtime;
  };
  // Times are Unix seconds in UTC: 1614834367 is 2021-03-04 05:06:07. "fraction" and "plain"
  // expect the same value, so a fraction of a second is dropped, while a time that is not accepted
  // becomes 0 and does not fail the stat. In each case the path still counts as missing: a time
  // alone does not make it exist.
  const Case cases[] = {{"feb30", 0},      {"hour24", 0},        {"second60", 0}, {"fraction", 1614834367},
                        {"before1970", 0}, {"plain", 1614834367}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sync(runtime_, ftp_stat(pool_, times, std::string("/") + c.name)), stat_json(false, false, 0, c.mtime));
  }
}

}  // namespace
}  // namespace velmar::ftp::testing
