/*
 * Builds a Channel from one argument of a call, passing the argument lookup's error through
 * unchanged and binding the channel to the calling page and the shared delivery queue.
 */
#include "shell/core/call_args.h"
#include "shell/plugins/plugin.h"

namespace tallowick::shell {

Expected<Channel> PluginContext::channel(const Invocation& call, std::string_view command,
                                         std::string_view key) const {
  auto value = argument(call, command, key);
  if (!value) return fail(std::move(value).error());
  const auto id = parse_channel_ref(**value);
  if (!id) {
    return fail(invalid_args(key, command, "expected a channel (\"__CHANNEL__:<id>\")"));
  }
  return Channel(deliveries_, call.page(), *id);
}

}  // namespace tallowick::shell
