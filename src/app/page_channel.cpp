/*
 * Passes a stream's bytes to the host, each packet under the next index. The end marker takes the
 * index after the last packet: after packets 0, 1 and 2 it carries 3.
 */
#include "app/page_channel.hpp"

namespace velmar::app {

PageByteChannel::PageByteChannel(platform::EventSink& host, std::string window_label, std::uint64_t channel_id)
    : host_(host), window_label_(std::move(window_label)), channel_id_(channel_id) {}

PageByteChannel::~PageByteChannel() { host_.end_channel(window_label_, channel_id_, next_index_++); }

void PageByteChannel::send(std::string bytes) {
  host_.send_channel_bytes(window_label_, channel_id_, next_index_++, bytes);
}

}  // namespace velmar::app
