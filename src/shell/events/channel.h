#pragma once
// A channel: ordered messages from the native side to one page callback.
// The page passes "__CHANNEL__:" + callback id as an argument value.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/events/delivery_queue.h"

namespace tallowick::shell {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The callback id of a channel argument, or nothing if the value is not one.
std::optional<std::uint64_t> parse_channel_ref(const nlohmann::json& value);

// Copyable; send() may be called from any thread, and messages arrive in
// the order in which they were sent.
class Channel {
 public:
  // A channel to `callback` of `page`; once that page has gone, its
  // messages are dropped.
  Channel(std::shared_ptr<DeliveryQueue> queue, PageRef page, std::uint64_t callback)
      : queue_(std::move(queue)), page_(std::move(page)), callback_(callback) {}

  void send(const nlohmann::json& message) const;
  std::uint64_t id() const { return callback_; }

 private:
  std::shared_ptr<DeliveryQueue> queue_;
  PageRef page_;
  std::uint64_t callback_;
};

}  // namespace tallowick::shell
