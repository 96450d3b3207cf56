#pragma once
// Plugins: named groups of commands that the page calls as
// "plugin:<name>|<command>", after the command authority allowed them.

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/expected.h"
#include "shell/core/app_context.h"
#include "shell/core/invocation.h"
#include "shell/events/channel.h"
#include "shell/events/delivery_queue.h"
#include "shell/plugins/managed_state.h"
#include "shell/plugins/resource_table.h"

namespace tallowick::shell {

// What the shell offers its plugins. Valid from setup until the application
// ends; the plugin may keep a reference.
class PluginContext {
 public:
  // Hands a task to the shell's worker threads; never blocks the caller.
  using Spawn = std::function<void(std::function<void()>)>;
  // Ends the application (after the current main-loop turn): with an exit
  // status, or by starting the program anew in place of this process.
  using Exit = std::function<void(int status)>;
  using Restart = std::function<void()>;

  PluginContext(const AppContext& context, std::shared_ptr<DeliveryQueue> deliveries, AppHandle app,
                ManagedState& state, ResourceTable& resources, Spawn spawn, Exit exit,
                Restart restart, std::stop_token stopping = {})
      : context_(context),
        deliveries_(std::move(deliveries)),
        app_(std::move(app)),
        state_(state),
        resources_(resources),
        spawn_(std::move(spawn)),
        exit_(std::move(exit)),
        restart_(std::move(restart)),
        stopping_(std::move(stopping)) {}

  const AppContext& context() const { return context_; }
  // The plugin's own entry of the context's plugin settings, or null.
  const nlohmann::json* settings(std::string_view plugin) const {
    const auto it = context_.config.plugins.find(plugin);
    return it == context_.config.plugins.end() ? nullptr : &it->second;
  }
  // Events to every web view; may be copied into worker tasks.
  const AppHandle& app() const { return app_; }
  ManagedState& state() const { return state_; }
  ResourceTable& resources() const { return resources_; }
  // Takes any callable, move-only ones too (a task that keeps a Reply).
  template <typename F>
  void spawn(F&& task) const {
    if constexpr (std::is_copy_constructible_v<std::decay_t<F>>) {
      spawn_(std::function<void()>(std::forward<F>(task)));
    } else {
      spawn_([held = std::make_shared<std::decay_t<F>>(std::forward<F>(task))] { (*held)(); });
    }
  }
  void exit(int status) const { exit_(status); }
  void restart() const { restart_(); }
  // Stop is requested once the application is ending, before the shell waits
  // for its worker threads: a task that waits on the network gives up then.
  std::stop_token stopping() const { return stopping_; }

  // The channel that the page passed as argument `key` of `call`
  // ("__CHANNEL__:<id>"); fails with the invalid-args text otherwise.
  Expected<Channel> channel(const Invocation& call, std::string_view command,
                            std::string_view key) const;

 private:
  const AppContext& context_;
  std::shared_ptr<DeliveryQueue> deliveries_;
  AppHandle app_;
  ManagedState& state_;
  ResourceTable& resources_;
  Spawn spawn_;
  Exit exit_;
  Restart restart_;
  std::stop_token stopping_;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The name in the command keys: "updater" for "plugin:updater|check".
  virtual std::string_view name() const = 0;
  // Runs once, in registration order, when the application is built; a
  // failure stops the start.
  virtual Expected<void> setup(const PluginContext& context) {
    (void)context;
    return {};
  }
  // Runs on the main thread for every allowed call of this plugin. Returns
  // false for a command it does not know (the shell then answers
  // "Command {} not found"); when it returns true, the call's reply is the
  // plugin's to answer, now or later from any thread.
  virtual bool handle(std::string_view command, Invocation& call) = 0;
};

}  // namespace tallowick::shell
