#include "ssh/host_keys/host_key_verifier.hpp"

#include "platform/folders.hpp"
#include "platform/unique_fd.hpp"
#include "ssh/host_keys/key_fingerprint.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>

namespace velmar::ssh {
namespace fs = std::filesystem;

namespace {


// The whole file; empty when it is missing or cannot be opened, nullopt on a read error.
std::optional<std::string> read_known_hosts(const fs::path& file) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::string();
  std::string text;
  char buffer[65536];
  while (true) {
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) return text;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

// ~/.ssh holds keys: created private, its missing parents with the usual mode.
bool make_private_folder(const fs::path& folder) {
  std::error_code error;
  if (folder.empty() || fs::is_directory(folder, error)) return true;
  if (fs::path parent = folder.parent_path(); !parent.empty() && parent != folder) {
    fs::create_directories(parent, error);
    if (error) return false;
  }
  if (::mkdir(folder.c_str(), 0700) != 0) return errno == EEXIST && fs::is_directory(folder, error);
  return ::chmod(folder.c_str(), 0700) == 0;  // the umask may have taken bits away
}

// Opens for reading and appending; a file created here is 0600, an existing one keeps its mode.
int open_for_append(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (::fchmod(fd, 0600) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  if (errno == EEXIST) return ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);  // created meanwhile
  return -1;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

std::string encode_base64(const std::vector<std::uint8_t>& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A type name that would split the line or start a new one cannot be written.
bool plain_word(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

}  // namespace

HostKeyVerdict verify_server_key(HostKeyVerifier& verifier, const PresentedKey& key) {
  if (key.type.ends_with("-cert-v01@openssh.com")) return {HostKeyVerdict::VerificationImpossible};
  return check_plain_host_key(verifier, key);
}

HostKeyVerdict check_plain_host_key(HostKeyVerifier& verifier, const PresentedKey& key) {
  if (!verifier.known_hosts) return {HostKeyVerdict::VerificationImpossible};
  std::optional<std::string> text = read_known_hosts(*verifier.known_hosts);
  if (!text) return {HostKeyVerdict::VerificationImpossible};

  KnownHostsFinding finding = look_up_host_key(*text, host_form(verifier.host, verifier.port), key);
  switch (finding.kind) {
    case KnownHostsFinding::Known:
      return {HostKeyVerdict::Accepted};
    case KnownHostsFinding::Changed:
      return {HostKeyVerdict::ChangedKey, finding.line};
    case KnownHostsFinding::Revoked:
      return {HostKeyVerdict::RevokedKey, finding.line};
    case KnownHostsFinding::OtherType:
      // Never offered as new: a server known by one key type that shows another is refused.
      return {HostKeyVerdict::OtherKeyType, finding.line, finding.other_type};
    case KnownHostsFinding::Unknown:
      break;
  }

  std::string fingerprint = fingerprint_sha256(key.blob);
  verifier.seen_fingerprint->put(fingerprint);
  if (verifier.accept_new_key == fingerprint &&
      learn_host_key(*verifier.known_hosts, verifier.host, verifier.port, key))
    return {HostKeyVerdict::Accepted};
  return {HostKeyVerdict::UnknownKey};
}

std::string preferred_host_key_algorithms(const HostKeyVerifier& verifier) {
  std::optional<std::string> text;
  if (verifier.known_hosts) text = read_known_hosts(*verifier.known_hosts);
  return host_key_algorithms(text ? *text : std::string(), host_form(verifier.host, verifier.port));
}

std::optional<fs::path> default_known_hosts_path() {
  auto home = platform::home_dir();
  if (!home) return std::nullopt;
  return *home / ".ssh" / "known_hosts";
}

bool learn_host_key(const fs::path& known_hosts, const std::string& host, std::uint16_t port,
                    const PresentedKey& key) {
  // A name with a comma or a line break would file the key under other hosts as well.
  std::string form = host_form(host, port);
  if (!host_form_writes_cleanly(form) || !plain_word(key.type) || key.blob.empty()) return false;
  if (!make_private_folder(known_hosts.parent_path())) return false;

  platform::UniqueFd fd(open_for_append(known_hosts));
  if (fd.get() < 0) return false;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return false;
  char last = '\0';
  if (status.st_size > 0 && ::pread(fd.get(), &last, 1, status.st_size - 1) != 1) return false;

  std::string line = last == '\n' ? "" : "\n";
  line += form + " " + key.type + " " + encode_base64(key.blob) + "\n";
  // One write, so that a concurrent appender cannot land inside the line.
  if (!write_all(fd.get(), line)) return false;
  return fd.close() == 0;
}

}  // namespace velmar::ssh
