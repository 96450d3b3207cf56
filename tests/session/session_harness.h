#pragma once
// Drives the command dispatcher as the page does: JSON calls in, answers and
// events out.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/session/app_state.h"
#include "main/session/command_runtime.h"
#include "main/session/dispatch_command.h"
#include "platform/runtime/runtime.h"
#include "platform/serial/held_ports.h"
#include "shell/core/invocation.h"

namespace tallowick::session::testing {

using namespace std::chrono_literals;

// Generous: these bound liveness, never measure speed.
inline constexpr auto kLiveness = 20s;

struct Event {
  std::string name;
  nlohmann::json payload;
};

// Records every event, as the shell would deliver it to the page.
class RecordingSink : public shell::EventSink {
 public:
  void emit(std::string_view event, std::string payload_json,
            const std::optional<shell::PageRef>& page) override;

  std::vector<Event> events() const;
  std::vector<Event> events_named(std::string_view name) const;
  // Waits until `done` holds for the events so far; false if it never does.
  bool wait_until(const std::function<bool(const std::vector<Event>&)>& done,
                  std::chrono::milliseconds limit = kLiveness) const;
  // The bytes of every "serial-data" event so far, in order.
  std::string received_bytes() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
};

// The answer of a call once it came, or a failure naming the command.
shell::Answer await_answer(std::future<shell::Answer>& pending);

// The program's command handler on a runtime as the program runs it.
class Harness {
 public:
  // The events go to `events` when given, else to `sink`.
  explicit Harness(core::PortEnumerator enumerate = {}, serial::HeldPorts held = {},
                   std::shared_ptr<shell::EventSink> events = nullptr);
  // A second session: a state of its own on the runtime and port record of
  // `first`, which must outlive it.
  explicit Harness(Harness& first);

  // Hands a call to the dispatcher; false when it left the call to the shell.
  bool dispatch(shell::Invocation& call);
  std::future<shell::Answer> start(std::string command,
                                   shell::Payload args = nlohmann::json::object());
  shell::Answer call(std::string command, shell::Payload args = nlohmann::json::object());

  // A web view reports the page it shows now, as the shell does whenever a
  // page commits (after a reload, say).
  void show_page(const shell::PageRef& shown);

  shell::Answer connect(const std::string& path);
  shell::Answer send(std::string_view data, std::string_view format);

  // How many tasks wait for the `connection` slot.
  std::size_t slot_waiters() const { return state.connection->waiting(); }
  bool has_session() const;
  // Runs `use` on the open session's port while holding the port's lock.
  void with_session_port(const std::function<void(PortHandle&)>& use);

 private:
  std::unique_ptr<runtime::Runtime> own_runtime_;

 public:
  runtime::Runtime& runtime;
  serial::HeldPorts ports;
  AppState state;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::uint64_t page = 1;  // which page of web view "main" makes the calls

 private:
  shell::ProgramHooks hooks_;
};

shell::Answer null_answer();
shell::Answer failure(std::string message);

// Polls until `done` holds; false if it never does.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = kLiveness);

}  // namespace tallowick::session::testing

namespace tallowick::shell {
// Lets gtest print and compare answers.
bool operator==(const Answer& a, const Answer& b);
void PrintTo(const Answer& answer, std::ostream* os);
}  // namespace tallowick::shell
