#include "main/session/connect.h"

#include <optional>
#include <utility>

#include "main/core/port_settings_builder.h"
#include "main/session/reader_task.h"
#include "platform/runtime/blocking_call.h"

namespace tallowick::session {
namespace {

// Ends a session without an event, and without a wait for its reader; its
// port closes when the stopped reader lets go of it.
void end_at_once(Connection session) {
  session.cancel.cancel();
  session.reader.abort();
}

// Ends a session that is being replaced.
void end_replaced(std::optional<Connection>& held) {
  if (!held) {
    return;
  }
  Connection old = std::move(*held);
  held.reset();
  end_at_once(std::move(old));
}

}  // namespace

asio::awaitable<CommandResult> connect(runtime::Runtime& runtime, serial::HeldPorts ports,
                                       shell::AppHandle app, AppState state,
                                       std::shared_ptr<const shell::ShownPages> pages,
                                       shell::PageRef page, core::SerialConfig config) {
  auto settings = core::build_port_settings(config);
  if (!settings) {
    co_return fail(std::move(settings).error());
  }

  // Opened before the old session ends: a port that fails to open leaves
  // the open session alone. The open and its settings may wait on the
  // driver, so they run off the workers; the reader will run on the port's
  // strand.
  const std::string failed = "Failed to open " + config.port_name + ": ";
  auto open = [wanted = std::move(*settings), ports]() mutable {
    return serial::open_device(wanted, ports);
  };
  auto ran = co_await runtime::run_blocking(std::move(open));
  if (!ran) {
    co_return fail(failed + serial::os_message(ran.error().value()));
  }
  if (!*ran) {
    co_return fail(failed + ran->error());
  }
  auto strand = runtime.make_strand();
  auto opened = serial::attach_port(std::move(**ran), strand);
  if (!opened) {
    co_return fail(failed + opened.error());
  }

  {
    auto guard = co_await state.connection->lock();
    end_replaced(*guard);
  }

  SharedPort port = share_port(std::move(*opened));
  runtime::CancellationToken cancel;
  runtime::JoinHandle reader =
      runtime.spawn(strand, reader_task(std::move(app), cancel.clone(), port, state.connection));

  {
    auto guard = co_await state.connection->lock();
    std::optional<Connection>& held = *guard;
    // Another connect may have stored its session meanwhile.
    end_replaced(held);
    Connection session{std::move(port), cancel, std::move(reader), std::move(page)};
    // Checked while the slot is held: if the page went before this check, its
    // session ends here; if it goes after, the end of its sessions finds this
    // one stored.
    if (pages->gone(session.page)) {
      end_at_once(std::move(session));
    } else {
      held.emplace(std::move(session));
    }
  }
  co_return null_result();
}

}  // namespace tallowick::session
