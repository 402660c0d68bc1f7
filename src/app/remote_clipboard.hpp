#pragma once
// The one remote-file clipboard shared by every window.
#include "app/app_services.hpp"
#include "app/command_args.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmar::app {

struct ClipEntry {
  std::string name;
  bool is_dir = false;
};

struct Clip {
  std::string mode;
  std::string connection_id;
  std::string host;
  std::string from_dir;
  std::vector<ClipEntry> entries;
};

// Members in the page's order: mode, connectionId, host, fromDir, entries
// (each name, isDir).
Json clip_to_json(const Clip& clip);

class RemoteClipboard {
 public:
  static constexpr std::string_view kTypeName = "velmar_lib::bridge::RemoteClipboard";
  void set(Clip clip);
  std::optional<Clip> get() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::optional<Clip> clip_;
};

Json clip_set(const CommandArgs& args, CommandContext& context);
Json clip_get(const CommandArgs& args, CommandContext& context);
Json clip_clear(const CommandArgs& args, CommandContext& context);

}  // namespace velmar::app

namespace velmar {
template <>
struct JsonReader<app::ClipEntry> {
  static app::ClipEntry read(const Json& value);
};
template <>
struct JsonReader<app::Clip> {
  static app::Clip read(const Json& value);
};
}  // namespace velmar
