// Opening an edit copy: a named program gets exactly the path, never through a shell; without one, the desktop's
// application for the type, except that a copy the desktop could run opens in the plain-text application.
// Each test runs in a process of its own (ctest), so the desktop folders set here are the ones GIO reads first.
#include "platform/opener.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velmar::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_file(const fs::path& path, const std::string& text, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

std::string read_when_there(const fs::path& path) {
  for (auto until = std::chrono::steady_clock::now() + 60s; !fs::exists(path);) {
    if (std::chrono::steady_clock::now() >= until) return "<never written>";
    std::this_thread::sleep_for(20ms);
  }
  // Written by `printf > tmp && mv`: whole once it is there.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OpenInEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("velmar-opener-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "data" / "applications");
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "copies");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A program that writes its arguments, one per line, to `record`.
  fs::path recorder(const std::string& name, const fs::path& record) {
    fs::path program = root_ / name;
    write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.string() + ".tmp' && mv '" +
                            record.string() + ".tmp' '" + record.string() + "'\n",
               fs::perms::owner_all);
    return program;
  }

  fs::path root_;
};

TEST_F(OpenInEditorTest, ANamedProgramGetsExactlyThePathAndNoShellReadsIt) {
  const fs::path copy = root_ / "copies" / "it's a file.txt";
  write_file(copy, "x");
  const fs::path editor = recorder("editor", root_ / "editor.args");
  EXPECT_EQ(open_in_editor(copy.string(), editor.string()), "");
  EXPECT_EQ(read_when_there(root_ / "editor.args"), "1\n" + copy.string() + "\n");

  const fs::path planted = root_ / "pwned";
  EXPECT_NE(open_in_editor(copy.string(), "true; touch " + planted.string()), "");
  EXPECT_FALSE(fs::exists(planted));
}

TEST_F(OpenInEditorTest, CopiesTheDesktopCouldRunOpenInThePlainTextApplication) {
  ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  const fs::path text_editor = recorder("text-editor", root_ / "text.args");
  const fs::path runner = recorder("runner", root_ / "runner.args");
  auto desktop_file = [&](const std::string& id, const fs::path& program, const std::string& types) {
    write_file(root_ / "data" / "applications" / id,
               "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + program.string() + " %f\nMimeType=" + types + "\n");
  };
  desktop_file("velmar-test-text.desktop", text_editor, "text/plain;");
  desktop_file("velmar-test-runner.desktop", runner, "application/x-shellscript;application/x-desktop;application/x-executable;");
  write_file(root_ / "config" / "mimeapps.list",
             "[Default Applications]\ntext/plain=velmar-test-text.desktop\n"
             "application/x-shellscript=velmar-test-runner.desktop\napplication/x-desktop=velmar-test-runner.desktop\n"
             "application/x-executable=velmar-test-runner.desktop\n");

  for (const char* name : {"deploy.sh", "launcher.desktop"}) {
    SCOPED_TRACE(name);
    fs::remove(root_ / "text.args");
    const fs::path copy = root_ / "copies" / name;
    write_file(copy, "#!/bin/sh\ntouch " + (root_ / "ran").string() + "\n");
    EXPECT_EQ(open_in_editor(copy.string(), ""), "");
    EXPECT_EQ(read_when_there(root_ / "text.args"), "1\n" + copy.string() + "\n");
  }
  EXPECT_FALSE(fs::exists(root_ / "runner.args"));
  EXPECT_FALSE(fs::exists(root_ / "ran"));
}

}  // namespace
}  // namespace velmar::platform
