// profiles.json as found on disk, any bytes: the typed reader answers a profile or an error, and a profile it
// accepts is written and read back unchanged.
#include "profiles/profile_reader.hpp"
#include "profiles/profile_writer.hpp"

#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmar::Json value = velmar::Json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  velmar::profiles::Profile profile;
  try {
    profile = velmar::profiles::json_value_to_profile(value);
  } catch (const std::exception&) {
    return 0;
  }
  velmar::profiles::Profile again;
  try {
    again = velmar::profiles::json_value_to_profile(velmar::profiles::profile_to_json(profile));
  } catch (const std::exception&) {
    std::abort();  // what we wrote must read back
  }
  if (!(again == profile)) std::abort();
  return 0;
}
