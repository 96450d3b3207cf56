#include "main/session/connect.h"

#include <optional>
#include <string>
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
                                       shell::AppHandle app, PageSlot slot,
                                       core::SerialConfig config) {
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
    auto guard = co_await slot.lock();
    if (!guard) {
      co_return null_result();  // the page has gone: its port closes here
    }
    end_replaced(**guard);
  }

  SharedPort port = share_port(std::move(*opened));
  runtime::CancellationToken cancel;
  runtime::JoinHandle reader = runtime.spawn(
      strand, reader_task(app.for_page(slot.page()), cancel.clone(), port, slot.slot()));
  Connection session{std::move(port), cancel, std::move(reader), slot.page()};

  auto guard = co_await slot.lock();
  if (!guard) {
    // The page went since the slot was last held; the end of its sessions
    // may have run already.
    end_at_once(std::move(session));
    co_return null_result();
  }
  // Another connect may have stored its session meanwhile.
  end_replaced(**guard);
  (**guard).emplace(std::move(session));
  co_return null_result();
}

}  // namespace tallowick::session
