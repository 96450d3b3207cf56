/*
 * Handles the process plugin's commands through the context saved at setup, so setup must run
 * before handle. Exit reads and range-checks an optional status code, and each command resolves
 * its reply before asking the shell to end or restart.
 */
#include "shell/plugins/process_plugin.h"

#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/core/call_args.h"

namespace tallowick::shell {
namespace {

constexpr std::string_view kExit = "exit";

// Argument `code` of exit: a 32-bit integer, 0 when it is not given.
Expected<int> exit_code(const Invocation& call) {
  // A null argument set, or an object whose code is missing or null, gives 0 before any lookup, so
  // exit called with no arguments succeeds.
  if (const auto* args = std::get_if<nlohmann::json>(&call.args)) {
    if (args->is_null()) return 0;
    if (args->is_object()) {
      const auto it = args->find("code");
      if (it == args->end() || it->is_null()) return 0;
    }
  }
  auto value = argument(call, kExit, "code");
  if (!value) return fail(std::move(value).error());
  const auto& v = **value;
  // Unsigned and signed JSON numbers are checked separately. For example, 3000000000 is unsigned
  // and above INT32_MAX, so it falls through to the invalid-value error, while -5 is signed and in
  // range.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return static_cast<int>(n);
    }
  } else if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= std::numeric_limits<std::int32_t>::min() &&
        n <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<int>(n);
    }
  } else {
    // Floats, strings and other non-integers get the invalid-type error instead.
    return fail(invalid_args("code", kExit,
                             "invalid type: " + json_type_name(v) + ", expected a 32-bit integer"));
  }
  return fail(invalid_args("code", kExit,
                           "invalid value: integer `" + v.dump() + "`, expected a 32-bit integer"));
}

}  // namespace

bool ProcessPlugin::handle(std::string_view command, Invocation& call) {
  if (command == kExit) {
    auto code = exit_code(call);
    if (!code) {
      call.reply.reject(std::move(code).error());
    } else {
      // The reply is sent first, so the page still gets its answer when the application ends.
      call.reply.resolve("null");
      context_->exit(*code);
    }
  } else if (command == "restart") {
    call.reply.resolve("null");
    context_->restart();
  } else {
    return false;
  }
  return true;
}

}  // namespace tallowick::shell
