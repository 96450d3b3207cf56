#pragma once
// One call of a task command, from reading its arguments to its answer.

#include <asio/awaitable.hpp>

#include "main/session/command_name.h"
#include "main/session/dispatch_command.h"
#include "shell/core/invocation.h"

namespace tallowick::session {

// Reads the call's arguments in the command's order (the first that fails
// is the answer and the command does not run), runs the command and answers
// the call. A failure that escapes the command is answered too.
asio::awaitable<void> run_command_task(CommandContext context, Command command,
                                       shell::Invocation call);

}  // namespace tallowick::session
