#pragma once
// One live transfer per partial file in the whole process: two transfers
// writing one ".velmarpart" would interleave their bytes, and the first to
// finish would put a mix in place of the target.
#include <string>
#include <string_view>

namespace velmar::transfer {

// Held for the whole transfer. Throws CommandError when another transfer holds the partial.
class PartialClaim {
 public:
  // A partial file on the local disk.
  explicit PartialClaim(std::string partial);
  // A partial file on the server of `connection_id` ("user@host:port#n"): every connection to that host and
  // port shares one claim, whichever account it logged in with.
  PartialClaim(std::string_view connection_id, std::string partial);
  PartialClaim(const PartialClaim&) = delete;
  PartialClaim& operator=(const PartialClaim&) = delete;
  ~PartialClaim();

 private:
  void take(std::string_view shown);
  std::string key_;
};

// "host:port" of a connection id, the part that names the server.
std::string_view server_of_connection(std::string_view connection_id);

}  // namespace velmar::transfer
