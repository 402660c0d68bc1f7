#pragma once
// Open external edit sessions by edit id.
#include "runtime/registry.hpp"

#include <memory>
#include <string_view>

namespace velmar::edit {

class EditSession;

struct EditRegistry : runtime::Registry<std::shared_ptr<EditSession>> {
  static constexpr std::string_view kTypeName = "velmar_lib::edit::EditRegistry";
};

}  // namespace velmar::edit
