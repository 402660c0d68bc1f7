/*
 * Keeps one optional clip behind a mutex and offers it to the pages through three commands. A
 * page's JSON is read into a Clip by the JsonReader specialisations at the end, stored by
 * clip_set, and turned back into JSON for clip_get. Setting and clearing first change the store
 * and then announce it, so a window that reacts by asking again finds the new state.
 */
#include "app/remote_clipboard.hpp"

#include <exception>
#include <utility>

namespace velmar::app {
namespace {

// Reads the entries in order and throws on a value that is not an array; an empty array is
// accepted and gives an empty list.
std::vector<ClipEntry> read_entries(const Json& value) {
  if (!value.is_array()) throw_invalid_type(value, "a sequence");
  std::vector<ClipEntry> entries;
  entries.reserve(value.size());
  for (const auto& entry : value) entries.push_back(read_json<ClipEntry>(entry));
  return entries;
}

// Every window re-reads the clipboard on this event; a lost emission is not
// the command's failure.
void announce_change(CommandContext& context) {
  try {
    // The event carries null, not the clip: windows fetch the content with clip_get.
    context.app->events.emit_all("clipboard:changed", nullptr);
  } catch (const std::exception&) {
  }
}

}  // namespace

Json clip_to_json(const Clip& clip) {
  // Created as an array so that a clip without entries gives [] and not null.
  auto entries = Json::array();
  for (const auto& entry : clip.entries) {
    Json item;
    item["name"] = entry.name;
    item["isDir"] = entry.is_dir;
    entries.push_back(std::move(item));
  }
  Json out;
  out["mode"] = clip.mode;
  out["connectionId"] = clip.connection_id;
  out["host"] = clip.host;
  out["fromDir"] = clip.from_dir;
  out["entries"] = std::move(entries);
  return out;
}

void RemoteClipboard::set(Clip clip) {
  std::lock_guard lock(mutex_);
  clip_ = std::move(clip);
}

// Answers a copy made under the lock, so the caller can use it while another window replaces the
// clip.
std::optional<Clip> RemoteClipboard::get() const {
  std::lock_guard lock(mutex_);
  return clip_;
}

void RemoteClipboard::clear() {
  std::lock_guard lock(mutex_);
  clip_.reset();
}

Json clip_set(const CommandArgs& args, CommandContext& context) {
  // A clip that does not read leaves the stored one alone and announces nothing.
  Clip clip = args.required<Clip>("clip");
  context.state<RemoteClipboard>().set(std::move(clip));
  announce_change(context);
  return nullptr;
}

// Null means that nothing was set or that the clip was cleared; a clip with no entries still
// answers an object.
Json clip_get(const CommandArgs&, CommandContext& context) {
  auto clip = context.state<RemoteClipboard>().get();
  if (!clip) return nullptr;
  return clip_to_json(*clip);
}

Json clip_clear(const CommandArgs&, CommandContext& context) {
  context.state<RemoteClipboard>().clear();
  announce_change(context);
  return nullptr;
}

}  // namespace velmar::app

namespace velmar {

app::ClipEntry JsonReader<app::ClipEntry>::read(const Json& value) {
  // The indexes below follow the order of this name list, so a change to one needs the same change
  // to the other.
  auto members = read_record_members(value, "ClipEntry", {"name", "isDir"});
  app::ClipEntry entry;
  entry.name = read_json<std::string>(members[0]);
  entry.is_dir = read_json<bool>(members[1]);
  return entry;
}

// Throws when a member does not read, which is what keeps clip_set from storing half a clip. As in
// ClipEntry, members[n] belongs to the n-th name in the list.
app::Clip JsonReader<app::Clip>::read(const Json& value) {
  auto members = read_record_members(value, "Clip", {"mode", "connectionId", "host", "fromDir", "entries"});
  app::Clip clip;
  clip.mode = read_json<std::string>(members[0]);
  clip.connection_id = read_json<std::string>(members[1]);
  clip.host = read_json<std::string>(members[2]);
  clip.from_dir = read_json<std::string>(members[3]);
  clip.entries = app::read_entries(members[4]);
  return clip;
}

}  // namespace velmar
