#include "main/session/session_events.h"

#include <exception>
#include <utility>

#include "main/core/json_writer.h"
#include "main/core/wire_types.h"

namespace tallowick::session {
namespace {

// The session goes on whatever happens to one event on its way to the page.
void emit_ignoring_failure(const shell::AppHandle& app, std::string_view event,
                           std::string payload) {
  try {
    app.emit(event, std::move(payload));
  } catch (const std::exception&) {
  }
}

}  // namespace

std::uint64_t epoch_millis(std::chrono::system_clock::time_point now) {
  const auto since_epoch = now.time_since_epoch();
  if (since_epoch.count() < 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

void emit_serial_data(const shell::AppHandle& app, std::span<const std::uint8_t> chunk) {
  // The clock is read once the text stands.
  std::string payload = core::begin_data_event(chunk);
  core::finish_data_event(payload, epoch_millis(std::chrono::system_clock::now()));
  emit_ignoring_failure(app, kSerialDataEvent, std::move(payload));
}

void emit_serial_disconnect(const shell::AppHandle& app, std::string reason) {
  const core::DisconnectEvent event{std::move(reason)};
  emit_ignoring_failure(app, kSerialDisconnectEvent, core::serialize_disconnect_event(event));
}

}  // namespace tallowick::session
