#pragma once
// Open external edit sessions by edit id.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::edit {

class EditSession;

struct EditRegistry {
  static constexpr std::string_view kTypeName = "velmar_lib::edit::EditRegistry";
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<EditSession>> entries;
};

}  // namespace velmar::edit
