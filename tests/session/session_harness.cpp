/*
 * Drives the session's command hooks the way the shell would. Harness builds those hooks over a
 * runtime, a connection state and a sink that records every emitted event. start dispatches a
 * command with a reply that fulfils a promise, and call, connect and send wait on that promise for
 * up to kLiveness. A Harness built from another one shares its runtime and held ports but keeps
 * its own state and sink, so it runs a separate session. has_session and with_session_port reach
 * the stored connection only through the slot's lock, as commands do, and equality and printing of
 * Answer serve gtest.
 */
#include "session_harness.h"

#include <exception>

#include <optional>
#include <stdexcept>
#include <utility>

#include "eventually.h"

namespace tallowick::session::testing {

// Parsing happens before the lock is taken, which keeps the critical section short. Waiters are
// notified after it is released, so they do not wake into a held mutex. The page reference is
// ignored.
void RecordingSink::emit(std::string_view event, std::string payload_json,
                         const std::optional<shell::PageRef>&) {
  Event recorded{std::string(event), nlohmann::json::parse(payload_json)};
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(recorded));
  }
  changed_.notify_all();
}

// Returns a copy taken under the lock, so callers can iterate while the reader keeps emitting.
std::vector<Event> RecordingSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Works on the copy returned by events(), so the moves leave the recorded list untouched.
std::vector<Event> RecordingSink::events_named(std::string_view name) const {
  std::vector<Event> named;
  for (Event& event : events()) {
    if (event.name == name) {
      named.push_back(std::move(event));
    }
  }
  return named;
}

// The predicate runs on events_ under the lock and is rechecked after each emit. The result is
// false if the limit passes first.
bool RecordingSink::wait_until(const std::function<bool(const std::vector<Event>&)>& done,
                               std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return done(events_); });
}

// Joins the "bytes" arrays of all serial-data events in order. Each element is read as an int and
// narrowed to char, so 255 becomes '\xff'.
std::string RecordingSink::received_bytes() const {
  std::string bytes;
  for (const Event& event : events_named("serial-data")) {
    for (const auto& byte : event.payload.at("bytes")) {
      bytes.push_back(static_cast<char>(byte.get<int>()));
    }
  }
  return bytes;
}

// Throws instead of blocking forever, so a command that never replies fails the test.
shell::Answer await_answer(std::future<shell::Answer>& pending) {
  if (pending.wait_for(kLiveness) != std::future_status::ready) {
    throw std::runtime_error("the call was never answered");
  }
  return pending.get();
}

// runtime binds to *own_runtime_, which relies on own_runtime_ being declared before runtime. Any
// events sink passed in replaces sink as the application's sink, and sink then records nothing.
Harness::Harness(core::PortEnumerator enumerate, serial::HeldPorts held,
                 std::shared_ptr<shell::EventSink> events)
    : own_runtime_(std::make_unique<runtime::Runtime>(kCommandWorkers)),
      runtime(*own_runtime_),
      ports(std::move(held)),
      hooks_(make_program_hooks(runtime, state, shell::AppHandle(events ? std::move(events) : sink),
                                std::move(enumerate), ports)) {}

// Reuses the first harness's runtime and held ports, leaves own_runtime_ empty, and lists ports
// through the system enumerator.
Harness::Harness(Harness& first)
    : runtime(first.runtime),
      ports(first.ports),
      hooks_(make_program_hooks(runtime, state, shell::AppHandle(sink), system_port_enumerator(),
                                ports)) {}

bool Harness::dispatch(shell::Invocation& call) {
  return hooks_.commands(call);
}

void Harness::show_page(const shell::PageRef& shown) {
  hooks_.page_shown(shown);
}

// Every call comes from web view "main" with the harness's current page, so setting page changes
// which page later calls belong to. The promise is shared because the reply may run after start
// has returned. A name the dispatcher declines throws.
std::future<shell::Answer> Harness::start(std::string command, shell::Payload args) {
  auto promise = std::make_shared<std::promise<shell::Answer>>();
  auto answered = promise->get_future();
  shell::Invocation call{
      std::move(command), std::move(args), "main",
      shell::Reply([promise](shell::Answer answer) { promise->set_value(std::move(answer)); }),
      page};
  if (!dispatch(call)) {
    throw std::runtime_error("the dispatcher did not take " + call.command);
  }
  return answered;
}

shell::Answer Harness::call(std::string command, shell::Payload args) {
  auto pending = start(std::move(command), std::move(args));
  return await_answer(pending);
}

shell::Answer Harness::connect(const std::string& path) {
  return call("connect", nlohmann::json{{"config", {{"port_name", path}}}});
}

shell::Answer Harness::send(std::string_view data, std::string_view format) {
  return call("send", nlohmann::json{{"data", data}, {"format", format}});
}

// try_lock is retried through eventually instead of waiting on the lock. A slot held past the
// limit then throws, where blocking could deadlock a test that holds the slot.
bool Harness::has_session() const {
  std::optional<bool> stored;
  const bool got_slot = eventually([&] {
    if (auto guard = state.connection->try_lock()) {
      stored = (**guard).has_value();
    }
    return stored.has_value();
  });
  if (!got_slot) {
    throw std::runtime_error("the connection slot stayed busy");
  }
  return *stored;
}

namespace {

// Queues for the port's lock like any user of the port, then runs `use`.
asio::awaitable<void> use_session_port(ConnectionSlot slot, std::function<void(PortHandle&)> use,
                                       std::shared_ptr<std::promise<void>> done) {
  // The port is taken out under the slot's lock, and the slot is released before the port's own
  // lock is awaited. A write that holds the port therefore does not block other users of the slot.
  SharedPort port;
  {
    auto guard = co_await slot->lock();
    const std::optional<Connection>& held = *guard;
    if (held) {
      port = held->port;
    }
  }
  // With no stored connection, the promise carries an exception that finished.get() rethrows to
  // the caller.
  if (!port) {
    done->set_exception(std::make_exception_ptr(std::runtime_error("no open session")));
    co_return;
  }
  auto guard = co_await port->lock();
  use(*guard);
  done->set_value();
}

}  // namespace

void Harness::with_session_port(const std::function<void(PortHandle&)>& use) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // The coroutine runs on the harness's runtime. If it has not finished within kLiveness, this
  // throws.
  runtime.spawn(use_session_port(state.connection, use, done));
  if (finished.wait_for(kLiveness) != std::future_status::ready) {
    throw std::runtime_error("the session's port stayed busy");
  }
  finished.get();
}

// A command that succeeds without a value answers with the JSON text "null".
shell::Answer null_answer() {
  return {true, "null"};
}

shell::Answer failure(std::string message) {
  return {false, std::move(message)};
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return test_support::eventually(done, limit);
}

}  // namespace tallowick::session::testing

namespace tallowick::shell {

// Answers compare by ok and body only. PrintTo lets gtest show them in failure messages.
bool operator==(const Answer& a, const Answer& b) {
  return a.ok == b.ok && a.body == b.body;
}

void PrintTo(const Answer& answer, std::ostream* os) {
  *os << (answer.ok ? "ok " : "failed ") << answer.body;
}

}  // namespace tallowick::shell
