#pragma once
// A page channel as a stream's output: numbered byte packets to the window that passed it,
// from any thread, and the end marker when the stream lets it go.
#include "platform/host_services.hpp"
#include "shell/terminal_session.hpp"

#include <atomic>
#include <cstdint>
#include <string>

namespace velmar::app {

class PageByteChannel final : public shell::OutputSink {
 public:
  PageByteChannel(platform::EventSink& host, std::string window_label, std::uint64_t channel_id);
  ~PageByteChannel() override;
  PageByteChannel(const PageByteChannel&) = delete;
  PageByteChannel& operator=(const PageByteChannel&) = delete;

  void send(std::string bytes) override;

 private:
  platform::EventSink& host_;
  std::string window_label_;
  std::uint64_t channel_id_;
  std::atomic<std::uint64_t> next_index_{0};
};

}  // namespace velmar::app
