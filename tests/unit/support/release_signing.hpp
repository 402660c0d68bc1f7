/*
 * Signs test files by running the minisign program through the shell, with a key pair made in a
 * temporary folder for each signer object. The constructor creates the keys, and signing writes a
 * signature file next to them and reads it back. Keys and signatures are available as the raw file
 * text or with that whole text encoded in base64. A failing command is recorded as a test failure,
 * and execution goes on.
 */
#pragma once
// Release keys and signatures made by Debian's minisign, as a release would be signed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace velmar::test {

inline std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Three bytes become four digits of six bits each, and a remainder of one or two bytes is padded
// with '='. The single byte "M" is 77: shifted left by 16 it yields the digits 19 and 16, so the
// text is "TQ==".
inline std::string base64_text(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    text += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
  }
  if (i + 1 == bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    text += {kDigits[n >> 18], kDigits[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    text += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], '='};
  }
  return text;
}

// The shell's `command -v` exits with 0 only if it finds the program, so a test can ask before it
// creates a signer.
inline bool minisign_available() { return std::system("command -v minisign >/dev/null 2>&1") == 0; }

// A key pair in its own folder; the folder goes with the object.
class ReleaseSigner {
 public:
  ReleaseSigner() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/velmar-signer-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    // -W makes a key without a password, so neither this command nor later signing stops at a
    // prompt.
    run("minisign -G -W -f -p '" + (folder_ / "key.pub").string() + "' -s '" + (folder_ / "key.sec").string() +
        "' >/dev/null");
  }
  ~ReleaseSigner() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ReleaseSigner(const ReleaseSigner&) = delete;
  ReleaseSigner& operator=(const ReleaseSigner&) = delete;

  std::string public_key_file() const { return read_whole_file(folder_ / "key.pub"); }
  // Encodes the whole key file, comment line included, not just the key's own line.
  std::string public_key() const { return base64_text(public_key_file()); }

  // The signature file's text; `legacy` makes minisign's old unhashed form.
  std::string signature_file(const std::filesystem::path& file, const std::string& trusted_comment,
                             bool legacy = false) const {
    // Each call uses the same path, so the text is read back before another signature can replace
    // it. The paths and the trusted comment stand between single quotes in the command and must
    // not contain one.
    auto signature = folder_ / "release.minisig";
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + (folder_ / "key.sec").string() + "' -m '" +
        file.string() + "' -x '" + signature.string() + "' -t '" + trusted_comment + "' >/dev/null");
    return read_whole_file(signature);
  }
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false) const {
    return base64_text(signature_file(file, trusted_comment, legacy));
  }

 private:
  // Does not throw, so after a failure the caller carries on and reads whatever file is there, or
  // an empty text if there is none.
  static void run(const std::string& command) {
    int status = std::system(command.c_str());
    if (status != 0) ADD_FAILURE() << "failed: " << command;
  }

  std::filesystem::path folder_;
};

}  // namespace velmar::test
