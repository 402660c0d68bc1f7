#pragma once
// A folder of its own on the harness's HTTPS server (tests/servers/https.sh), with scripted answers.
#include "server_test_support.hpp"

#include "../../unit/support/release_signing.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace velmar::test {

inline bool https_fixture_up() { return env("VELMAR_TEST_HTTPS") == "1"; }

class HttpsFolder {
 public:
  HttpsFolder() {
    std::string pattern = env("VELMAR_HTTPS_ROOT") + "/t-XXXXXX";
    path_ = ::mkdtemp(pattern.data());
    ::chmod(path_.c_str(), 0755);
  }
  ~HttpsFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  HttpsFolder(const HttpsFolder&) = delete;
  HttpsFolder& operator=(const HttpsFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string url(std::string_view name, const std::string& port_variable = "VELMAR_HTTPS_PORT") const {
    return fmt::format("https://127.0.0.1:{}/{}/{}", env(port_variable.c_str()), path_.filename().string(), name);
  }
  void serve(std::string_view name, std::string_view bytes) const { write_whole_file(path_ / name, bytes); }
  // The answer's shape (status, headers, body, content_length, cut_after, stall_after) as JSON text.
  void shape(std::string_view name, std::string_view reply_json) const {
    write_whole_file(path_ / (std::string(name) + ".reply.json"), reply_json);
  }
  void unshape(std::string_view name) const {
    std::error_code ignored;
    std::filesystem::remove(path_ / (std::string(name) + ".reply.json"), ignored);
  }
  // The raw requests that reached this folder.
  std::string requests() const { return read_whole_file(path_ / "requests.log"); }

 private:
  std::filesystem::path path_;
};

}  // namespace velmar::test
