#pragma once
// Writing an edit session's copy back: after each burst of saves, one whole-file upload and one event to every
// window, "edit:synced" with the bytes written (and, for a copy written over the file in place, the save's notice) or
// "edit:error" with the failure.
#include "edit/edit_sessions.hpp"
#include "edit/edit_wake.hpp"
#include "ssh/remote_file_write.hpp"
#include "ssh/ssh_connection.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace velmar::edit {

struct EditSync {
  EditEnvironment environment;
  std::string connection_id;
  std::filesystem::path local_path;
  std::string remote_path;
  std::string edit_id;
  std::shared_ptr<EditWake> wake;
};

// Runs until the session's wake-ups close; the lease goes with the task, however it ends.
asio::awaitable<void> edit_sync_task(EditSync sync, ssh::ConnectionLease lease);

struct EditUpload {
  std::uint64_t written = 0;
  ssh::RemoteWriteOutcome outcome;
};

// One upload: the bytes written and how, or CommandError with the page's text.
asio::awaitable<EditUpload> upload_local_copy(const EditEnvironment& environment, const std::string& connection_id,
                                              const std::filesystem::path& local_path, const std::string& remote_path);

}  // namespace velmar::edit
