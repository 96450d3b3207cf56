#include "main/session/dispatch_command.h"

#include <exception>
#include <string>
#include <utility>

#include "main/core/json_writer.h"
#include "main/session/command_name.h"
#include "main/session/command_result.h"
#include "main/session/command_task.h"
#include "main/session/disconnect.h"
#include "main/session/run_end.h"
#include "platform/serial/port_enumeration.h"

namespace tallowick::session {
namespace {

CommandResult list_ports(const core::PortEnumerator& enumerate) {
  try {
    auto records = core::list_available_ports(enumerate);
    if (!records) {
      return fail(core::describe_error(records.error()));
    }
    return JsonText{core::serialize_port_records(*records)};
  } catch (const std::exception& error) {
    return fail(internal_failure(error));
  }
}

}  // namespace

bool dispatch_command(const CommandContext& context, shell::Invocation& call) {
  const auto command = find_command(call.command);
  if (!command) {
    return false;
  }
  if (*command == Command::list_available_ports) {
    answer(call.reply, list_ports(context.enumerate_ports));
    return true;
  }
  try {
    // The task answers the call; its handle is let go at once.
    context.runtime.spawn(run_command_task(context, *command, std::move(call)));
  } catch (const std::exception& error) {
    // Answers only if the call was not yet handed to the task; a task that
    // never ran answers through its dropped reply.
    call.reply.reject(internal_failure(error));
  }
  return true;
}

core::PortEnumerator system_port_enumerator() {
  return [] { return serial::enumerate_ports(); };
}

void page_shown(const CommandContext& context, const shell::PageRef& page) {
  // Recorded first: a command of a replaced page that gets the slot after
  // the task below then finds its page gone, and leaves the slot alone.
  context.pages->show(page);
  try {
    context.runtime.spawn(end_session_of_gone_page(context.slot_for(page)));
  } catch (const std::exception&) {
    // Only a lack of memory keeps the task from starting: the runtime
    // refuses no task otherwise. The hook runs in the window's signal
    // handler, which nothing may leave by an exception, and without a task
    // nothing can wait for the slot. The replaced page's session then stays
    // until the page shown now replaces it with a connect of its own (to
    // another port: its own stays held till then) or ends it with a
    // disconnect; meanwhile it reaches no page, as its events are for the
    // page that opened it.
  }
}

shell::ProgramHooks make_program_hooks(runtime::Runtime& runtime, AppState state,
                                       shell::AppHandle app, core::PortEnumerator enumerate_ports,
                                       serial::HeldPorts ports) {
  const CommandContext context{runtime, std::move(state), std::move(app),
                               std::move(enumerate_ports), std::move(ports)};
  return {[context](shell::Invocation& call) { return dispatch_command(context, call); },
          [context](const shell::PageRef& page) { page_shown(context, page); },
          [context] { end_session_at_run_end(context.runtime, context.program_slot()); }};
}

}  // namespace tallowick::session
