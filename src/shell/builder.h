#pragma once
// Assembling the application: plugins in order, managed values, the
// program's hooks; then run() with the application context.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/expected.h"
#include "shell/core/app_context.h"
#include "shell/core/invocation.h"
#include "shell/plugins/managed_state.h"
#include "shell/plugins/plugin.h"

namespace tallowick::shell {

// Makes the program's hooks (its command handler, its page hook, its end
// hook) once the application is built, with what the shell offers (events,
// managed values, worker threads).
using ProgramFactory = std::function<ProgramHooks(const PluginContext&)>;

class Builder {
 public:
  // Plugins are set up in the order in which they are registered.
  Builder& plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
  }

  // One value per type: a second value of a type is ignored.
  template <typename T>
  Builder& manage(T value) {
    state_.manage(std::move(value));
    return *this;
  }
  template <typename T, typename... Args>
  Builder& manage_emplace(Args&&... args) {
    state_.emplace<T>(std::forward<Args>(args)...);
    return *this;
  }
  ManagedState& state() { return state_; }

  // The program: its command handler receives every call whose name does
  // not start with "plugin:".
  Builder& program(ProgramFactory factory) {
    factory_ = std::move(factory);
    return *this;
  }

  // Lets WebKitWebDriver drive the application. Only builds made for
  // end-to-end tests call this.
  Builder& allow_automation(bool allowed) {
    automation_ = allowed;
    return *this;
  }

  // Opens the windows and runs the main loop on the calling thread until
  // the application ends; the process then exits (or restarts, when a
  // plugin asked for it) from inside. Returns only when the application
  // cannot be built or started.
  Expected<void> run(AppContext context) &&;

 private:
  friend class Application;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  ManagedState state_;
  ProgramFactory factory_;
  bool automation_ = false;
};

}  // namespace tallowick::shell
