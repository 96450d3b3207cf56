/*
 * Parses channel arguments from the page and queues each channel message as a callback delivery
 * for its page.
 */
#include "shell/events/channel.h"

#include <charconv>

#include "shell/core/json_text.h"

namespace tallowick::shell {

std::optional<std::uint64_t> parse_channel_ref(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (!text.starts_with(kChannelPrefix)) return std::nullopt;
  const std::string_view digits = std::string_view(text).substr(kChannelPrefix.size());
  std::uint64_t id = 0;
  const auto* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, id);
  // Only digits may follow the prefix: "__CHANNEL__:" alone, "__CHANNEL__:12x" or a number past 64
  // bits give nothing.
  if (digits.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return id;
}

void Channel::send(const nlohmann::json& message) const {
  queue_->push(CallbackMessage{page_, callback_, to_json_text(message)});
}

}  // namespace tallowick::shell
