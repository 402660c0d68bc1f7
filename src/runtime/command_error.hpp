#pragma once
#include <stdexcept>

namespace velmar {

// A command failure; its text goes to the page unchanged as the rejection.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmar
