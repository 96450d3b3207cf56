/*
 * Implements the close command: rid is read as an unsigned integer and released from the shared
 * resource table.
 */
#include "shell/plugins/resources_plugin.h"

#include <limits>

#include "shell/core/call_args.h"

namespace tallowick::shell {

bool ResourcesPlugin::handle(std::string_view command, Invocation& call) {
  if (command != "close") return false;
  auto rid = uint_argument(call, "close", "rid");
  if (!rid) {
    call.reply.reject(std::move(rid).error());
  } else if (*rid > std::numeric_limits<std::uint32_t>::max() ||
             !resources_.close(static_cast<std::uint32_t>(*rid))) {
    // Both ids wider than 32 bits, such as 4294967296, and ids the table does not hold get this
    // rejection.
    call.reply.reject("resource id " + std::to_string(*rid) + " is invalid");
  } else {
    call.reply.resolve("null");
  }
  return true;
}

}  // namespace tallowick::shell
