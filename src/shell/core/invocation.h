#pragma once
// The shape of one call from the page and of the events pushed to it.
// Deliberately free of GTK and WebKit: the command dispatcher and its tests
// depend on this header alone.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/page_ref.h"

namespace tallowick::shell {

// The arguments of a call: the JSON object the page sent, or raw bytes when
// the page posted a binary body.
using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// One answer, given once: a JSON value (as compact JSON text) or a message.
struct Answer {
  bool ok = true;
  std::string body;  // JSON text when ok, the failure message otherwise
};

// The reply channel of one call. Movable, not copyable; answering twice, or
// from a moved-from Reply, does nothing. Safe to use from any thread: the
// shell hands the answer to its own thread.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;

  Reply() = default;
  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Reply& operator=(Reply&& other) noexcept {
    if (this != &other) {
      abandon();
      sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() { abandon(); }

  void resolve(std::string json_text) { send({true, std::move(json_text)}); }
  void reject(std::string message) { send({false, std::move(message)}); }
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  void send(Answer answer) {
    if (auto sink = std::exchange(sink_, nullptr)) sink(std::move(answer));
  }
  // A call must never hang in the page: a reply dropped unanswered (a task
  // that ended abnormally) still ends the call, with a failure.
  void abandon() noexcept {
    try {
      send({false, "the command ended without an answer"});
    } catch (...) {
    }
  }

  Sink sink_;
};

struct Invocation {
  std::string command;
  Payload args;
  std::string window_label;
  Reply reply;
  std::uint64_t page_generation = 0;  // which page of that web view made the call

  PageRef page() const { return {window_label, page_generation}; }
};

// Receives events for the pages. Thread-safe: called from worker threads.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // For the listeners of every page, or of `page` alone when it is set.
  virtual void emit(std::string_view event, std::string payload_json,
                    const std::optional<PageRef>& page) = 0;
};

// The application handle that commands keep to send events; cheap to copy.
class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}

  // A handle whose events reach the listeners of `page` alone: what a page
  // started speaks to that page, never to one that replaced it.
  AppHandle for_page(PageRef page) const {
    AppHandle handle = *this;
    handle.page_ = std::move(page);
    return handle;
  }

  void emit(std::string_view event, std::string payload_json) const {
    if (sink_) sink_->emit(event, std::move(payload_json), page_);
  }

 private:
  std::shared_ptr<EventSink> sink_;
  std::optional<PageRef> page_;  // none: every page
};

// The program's command handler: true when it took the call (and answers it),
// false for a name it does not know (the shell then answers
// "Command {} not found").
using CommandHandler = std::function<bool(Invocation&)>;

// Told on the main thread each time a web view has committed a new page, its
// first one included, with that page: every earlier page of that web view is
// gone, and what those pages started is the program's to end.
using PageHook = std::function<void(const PageRef& shown)>;

// Told on the main thread once the main loop has ended, before the shell
// takes anything down: the program ends what it runs while everything it
// uses still stands. The shell's teardown waits for it.
using EndHook = std::function<void()>;

// What the program hands the shell: its command handler, its page hook and
// its end hook (either hook may be empty).
struct ProgramHooks {
  CommandHandler commands;
  PageHook page_shown;
  EndHook run_ended;
};

}  // namespace tallowick::shell
