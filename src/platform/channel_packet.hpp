#pragma once
// The text form of a channel's byte packets: standard base64 with padding, as the page's atob reads it.
#include <string>
#include <string_view>

namespace velmar::platform {

std::string channel_base64(std::string_view bytes);

}  // namespace velmar::platform
