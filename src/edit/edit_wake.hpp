#pragma once
// The wake-ups of one edit session: the folder watch sends one per finished save of the copy, from the runtime,
// never waiting; the sync task takes them. Wake-ups carry nothing, so one queued is as good as many. Closing (the
// watch was dropped) keeps a wake-up already queued: the save it stands for is still written back.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <memory>

namespace velmar::edit {

class EditWake {
 public:
  explicit EditWake(const asio::any_io_executor& executor) : channel_(executor, 1) {}

  void send() {
    if (!closed_) channel_.try_send(asio::error_code{}, true);
  }
  void close() {
    closed_ = true;
    channel_.try_send(asio::error_code{}, false);  // wakes a waiting task; dropped when a wake-up is queued
  }

  // True for a wake-up; false once closed with nothing queued.
  asio::awaitable<bool> wait() {
    // One co_return at the end: GCC 12 miscompiled co_await inside the condition of a loop here.
    bool woken = false;
    while (!woken && !(closed_ && !channel_.ready())) woken = co_await channel_.async_receive(asio::use_awaitable);
    co_return woken;
  }

  // Drops whatever is queued now.
  void discard() {
    while (channel_.try_receive([](asio::error_code, bool) {})) {
    }
  }

 private:
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> channel_;
  std::atomic<bool> closed_{false};
};

// The sending end: the last copy's drop (with the watch's handler) closes the wake-ups.
class EditWakeSender {
 public:
  explicit EditWakeSender(std::shared_ptr<EditWake> wake) : wake_(std::move(wake)) {}
  EditWakeSender(const EditWakeSender&) = delete;
  EditWakeSender& operator=(const EditWakeSender&) = delete;
  ~EditWakeSender() { wake_->close(); }
  void send() const { wake_->send(); }

 private:
  std::shared_ptr<EditWake> wake_;
};

}  // namespace velmar::edit
