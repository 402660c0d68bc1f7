// Saving a text to a remote file.
#include "remote/remote_file_commands.hpp"
#include "ssh/remote_file_write.hpp"
#include "text/save_notice.hpp"
#include "text/text_codec.hpp"

namespace velmar::remote {

asio::awaitable<Json> sftp_write_text(ssh::ConnectionPool& pool, std::string connection_id, std::string path,
                                      std::string content) {
  auto connection = co_await ssh::get_connection(pool, connection_id);
  std::string bytes = text::encode_text(content);
  // Connection, path and bytes are moved into the write, so none of them may be used after this
  // call.
  const ssh::RemoteWriteOutcome outcome =
      co_await ssh::write_remote_file(std::move(connection), std::move(path), std::move(bytes));
  // Only an in-place write yields a notice, with the outcome's reason; any other outcome answers
  // null.
  if (outcome.in_place) co_return text::save_notice_json(text::kSavedInPlace, outcome.reason);
  co_return Json(nullptr);
}

}  // namespace velmar::remote
