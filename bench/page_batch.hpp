#pragma once
// What the page asks of the back end for a folder upload and for a download of many files, on our own commands:
// the same looks before each file (the overwrite check, the source's stamp), one transfer command per file, and at
// most kPageSlots of them at once on the tab's one connection, started in the order they were queued. The page's
// side runs on a strand; each command runs on the runtime's workers, the way the window's commands do.
#include "local/local_commands.hpp"
#include "remote/remote_file_commands.hpp"
#include "transfer/sftp_download.hpp"
#include "transfer/sftp_upload.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmar::bench {

// The page's default of transfers running at once in one tab (the setting's default, below the 8 an SFTP
// connection allows).
inline constexpr std::size_t kPageSlots = 4;

// The tab's transfer queue: first queued, first started, kPageSlots at a time.
class PageQueue {
 public:
  using Job = std::function<asio::awaitable<std::uint64_t>()>;

  explicit PageQueue(asio::io_context& io) : io_(io), strand_(asio::make_strand(io)), idle_(strand_) {}

  asio::strand<asio::io_context::executor_type>& strand() { return strand_; }

  // From the strand only.
  void add(Job job) {
    waiting_.push_back(std::move(job));
    if (running_ >= kPageSlots) return;
    ++running_;
    asio::co_spawn(strand_, slot(), [](std::exception_ptr) {});
  }

  // Waits until every queued transfer has ended; throws with the first failure's text and the count of failures.
  asio::awaitable<std::uint64_t> finished() {
    while (running_ > 0) {
      idle_.expires_at(asio::steady_timer::time_point::max());
      asio::error_code woken;  // the last slot to end cancels the wait
      co_await idle_.async_wait(asio::redirect_error(asio::use_awaitable, woken));
    }
    if (failures_ > 0) throw std::runtime_error(std::to_string(failures_) + " transfer(s) failed: " + first_failure_);
    co_return bytes_;
  }

 private:
  asio::awaitable<void> slot() {
    while (!waiting_.empty()) {
      Job job = std::move(waiting_.front());
      waiting_.pop_front();
      try {
        bytes_ += co_await asio::co_spawn(io_, job(), asio::use_awaitable);
      } catch (const std::exception& error) {
        if (failures_++ == 0) first_failure_ = error.what();
      }
    }
    if (--running_ == 0) idle_.cancel();
  }

  asio::io_context& io_;
  asio::strand<asio::io_context::executor_type> strand_;
  asio::steady_timer idle_;
  std::deque<Job> waiting_;
  std::size_t running_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t failures_ = 0;
  std::string first_failure_;
};

// One page's batch over one connection: `services` and `blocking` as the transfer commands take them.
class PageBatch {
 public:
  PageBatch(asio::io_context& io, transfer::TransferServices services, asio::thread_pool& blocking,
            std::string connection_id)
      : io_(io), queue_(io), services_(std::move(services)), blocking_(blocking), id_(std::move(connection_id)) {}

  asio::strand<asio::io_context::executor_type>& strand() { return queue_.strand(); }

  // A local folder dropped on the remote pane as `remote_dir`: made unless it is a folder already, then each entry
  // in turn, folders recursively; each file's target is looked at (the overwrite check; the bench's targets are
  // fresh, so nothing is asked) before it is queued. Once all have ended the remote pane is listed again.
  asio::awaitable<std::uint64_t> upload_folder(std::string local_dir, std::string remote_dir) {
    std::exception_ptr planning;
    try {
      co_await plan_folder(local_dir, remote_dir);
    } catch (...) {
      planning = std::current_exception();
    }
    // What was queued ends before the batch goes, whatever stopped the planning.
    std::uint64_t bytes = co_await queue_.finished();
    if (planning) std::rethrow_exception(planning);
    co_await command(remote::sftp_list_dir(services_.pool, id_, parent_of(remote_dir)));
    co_return bytes;
  }

  // Every file of the remote pane's folder `remote_dir` (listed first, as the pane shows it) selected and downloaded
  // into `local_dir`: each target looked at locally, then all queued; each transfer first looks at its source's
  // stamp. Once all have ended the local pane is listed again.
  asio::awaitable<std::uint64_t> download_files(std::string local_dir, std::string remote_dir) {
    Json listing = co_await command(remote::sftp_list_dir(services_.pool, id_, remote_dir));
    std::deque<std::pair<std::string, std::string>> planned;
    for (const Json& entry : listing) {
      if (entry.at("is_dir").get<bool>()) continue;
      const std::string name = entry.at("name").get<std::string>();
      const std::string target = local_dir + "/" + name;
      local::local_stat(target);
      planned.emplace_back(child_of(remote_dir, name), target);
    }
    for (auto& [from, to] : planned) {
      queue_.add([this, from, to, transfer_id = next_transfer_id()]() -> asio::awaitable<std::uint64_t> {
        co_await look_at(from);
        transfer::DownloadRequest request{id_, from, to, transfer_id, false};
        co_return co_await transfer::sftp_download(services_, blocking_, std::move(request));
      });
    }
    std::uint64_t bytes = co_await queue_.finished();
    local::local_list_dir(local_dir);
    co_return bytes;
  }

 private:
  asio::awaitable<void> plan_folder(const std::string& local_dir, const std::string& remote_dir) {
    std::optional<Json> there = co_await look_at(remote_dir);
    if (!(there && there->at("exists").get<bool>() && there->at("isDir").get<bool>()))
      co_await command(remote::sftp_mkdir(services_.pool, id_, remote_dir));
    for (const Json& child : local::local_list_dir(local_dir)) {
      const std::string name = child.at("name").get<std::string>();
      const std::string from = local_dir + "/" + name;
      const std::string to = child_of(remote_dir, name);
      if (child.at("is_dir").get<bool>()) {
        co_await plan_folder(from, to);
        continue;
      }
      co_await look_at(to);
      queue_.add([this, from, to, transfer_id = next_transfer_id()]() -> asio::awaitable<std::uint64_t> {
        local::local_stat(from);
        transfer::UploadRequest request{id_, from, to, transfer_id, false};
        co_return co_await transfer::sftp_upload(services_, blocking_, std::move(request));
      });
    }
  }

  // One command of the page, on the workers as the window's are; the page's side carries on on its strand.
  template <typename T>
  asio::awaitable<T> command(asio::awaitable<T> work) {
    co_return co_await asio::co_spawn(io_, std::move(work), asio::use_awaitable);
  }

  // The page's look at a remote path: a failed one only means nothing is known of it.
  asio::awaitable<std::optional<Json>> look_at(std::string path) {
    try {
      co_return co_await command(remote::sftp_stat(services_.pool, id_, std::move(path)));
    } catch (const std::exception&) {
      co_return std::nullopt;
    }
  }

  static std::string child_of(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
  }
  static std::string parent_of(const std::string& path) {
    const auto cut = path.find_last_of('/');
    return cut == 0 || cut == std::string::npos ? "/" : path.substr(0, cut);
  }
  std::string next_transfer_id() { return "bench-" + std::to_string(++transfers_); }

  asio::io_context& io_;
  PageQueue queue_;
  transfer::TransferServices services_;
  asio::thread_pool& blocking_;
  std::string id_;
  std::size_t transfers_ = 0;
};

}  // namespace velmar::bench
