/*
 * Runs one task command from start to answer. `prepare` reads the arguments and builds the
 * command's coroutine, or returns the failure the arguments produce. `run_command_task` awaits
 * that coroutine, turns escaping exceptions into an "Internal error" answer, and answers the call
 * once. `list_available_ports` is not built here and ends in an error if routed here. A runtime
 * abort is rethrown without an answer.
 */
#include "main/session/command_task.h"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <asio/error.hpp>

#include "main/session/call_arguments.h"
#include "main/session/command_result.h"
#include "main/session/connect.h"
#include "main/session/disconnect.h"
#include "main/session/send.h"
#include "virtual_port/virtual_port_commands.h"

namespace tallowick::session {
namespace {

using Prepared = Expected<asio::awaitable<CommandResult>>;

// Wraps an already known result as a coroutine, so commands that finish synchronously take the
// same prepared shape.
asio::awaitable<CommandResult> ready(CommandResult result) {
  co_return result;
}

// `data`, then `format`, as `send` and `send_virtual` read them.
struct SendArguments {
  std::string data;
  std::string format;
};

// `data` is read before `format`, so a call missing both is answered about `data`.
Expected<SendArguments> send_arguments(const shell::Payload& args, std::string_view command) {
  auto data = string_argument(args, command, "data");
  if (!data) {
    return fail(std::move(data).error());
  }
  auto format = string_argument(args, command, "format");
  if (!format) {
    return fail(std::move(format).error());
  }
  return SendArguments{std::move(*data), std::move(*format)};
}

// The command with its arguments read, ready to run, or the answer that the
// arguments give.
Prepared prepare(const CommandContext& context, Command command, const shell::Invocation& call) {
  const shell::Payload& args = call.args;
  switch (command) {
    case Command::connect: {
      auto config = config_argument(args);
      if (!config) {
        return fail(std::move(config).error());
      }
      // `connect` gets the slot as the calling page reaches it, which ties the session to that
      // page.
      return connect(context.runtime, context.ports, context.app, context.slot_for(call.page()),
                     std::move(*config));
    }
    case Command::disconnect:
      return disconnect(context.slot_for(call.page()));
    case Command::send: {
      auto read = send_arguments(args, "send");
      if (!read) {
        return fail(std::move(read).error());
      }
      return send(context.slot_for(call.page()), std::move(read->data), std::move(read->format));
    }
    case Command::create_virtual_port:
      // This runs while the command is being prepared, inside the task's try block, and its result
      // is wrapped by `ready`.
      return ready(virtual_port::create_virtual_port());
    case Command::destroy_virtual_port:
      return virtual_port::destroy_virtual_port(context.state.virtual_link);
    case Command::virtual_port_status:
      return virtual_port::virtual_port_status(context.state.virtual_link);
    case Command::send_virtual: {
      auto read = send_arguments(args, "send_virtual");
      if (!read) {
        return fail(std::move(read).error());
      }
      return virtual_port::send_virtual(context.state.virtual_link, std::move(read->data),
                                        std::move(read->format));
    }
    case Command::list_available_ports:
      break;  // answered inside the dispatcher's call
  }
  // Reached for `list_available_ports` and for any value outside the enumeration.
  return fail("the command does not run as a task");
}

}  // namespace

// The context and the call are taken by value, so the coroutine owns them across suspensions.
// Copies still share the state's slots.
asio::awaitable<void> run_command_task(CommandContext context, Command command,
                                       shell::Invocation call) {
  // An optional, because the try block or one catch block sets it. Every path that does not
  // rethrow sets it before `answer`.
  std::optional<CommandResult> result;
  try {
    Prepared prepared = prepare(context, command, call);
    if (prepared) {
      // Awaited inside the try block, so exceptions thrown while the command runs are caught below
      // as well.
      CommandResult ran = co_await std::move(*prepared);
      result.emplace(std::move(ran));
    } else {
      result.emplace(fail(std::move(prepared).error()));
    }
  } catch (const std::system_error& error) {
    if (error.code() == asio::error::operation_aborted) {
      throw;  // the runtime stops the task; the dropped reply still ends the call
    }
    // Any other system error is answered like other exceptions: "Internal error: " followed by its
    // `what()` text.
    result.emplace(fail(internal_failure(error)));
  } catch (const std::exception& error) {
    result.emplace(fail(internal_failure(error)));
  }
  answer(call.reply, std::move(*result));
}

}  // namespace tallowick::session
