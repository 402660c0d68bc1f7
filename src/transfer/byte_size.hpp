#pragma once
// A size in the back end's texts as the page writes it: base 1024, one decimal past the bytes ("1023 o", "1.5 Ko",
// "8.0 To"), so a message and the transfer list agree.
#include <cstdint>
#include <string>

namespace velmar::transfer {

std::string size_for_people(std::uint64_t bytes);

}  // namespace velmar::transfer
