#pragma once
// A plugin context without windows: tasks wait in a list until the test runs
// them, channel messages stay in the delivery queue, exit and restart are
// recorded, and the test says when the application is ending.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/plugins/plugin.h"

namespace tallowick::shell::testing {

struct PluginHarness {
  PluginHarness() { app.package_info.version = SemVer{1, 1, 1, {}, {}}; }

  // Runs the spawned tasks in order, as a worker thread would.
  void run_tasks() {
    while (!tasks.empty()) {
      auto task = std::move(tasks.front());
      tasks.erase(tasks.begin());
      task();
    }
  }

  // The messages sent so far to the page callback `callback`, in order.
  std::vector<nlohmann::json> channel_messages(std::uint64_t callback) {
    std::vector<nlohmann::json> messages;
    for (auto& delivery : deliveries->drain(1000)) {
      if (const auto* m = std::get_if<CallbackMessage>(&delivery)) {
        if (m->callback == callback) messages.push_back(nlohmann::json::parse(m->value_json));
      }
    }
    return messages;
  }

  AppContext app;
  std::shared_ptr<DeliveryQueue> deliveries = std::make_shared<DeliveryQueue>(nullptr);
  ManagedState state;
  ResourceTable resources;
  std::vector<std::function<void()>> tasks;
  std::vector<int> exits;
  int restarts = 0;
  std::stop_source stopping;
  PluginContext context{app,
                        deliveries,
                        AppHandle{},
                        state,
                        resources,
                        [this](std::function<void()> task) { tasks.push_back(std::move(task)); },
                        [this](int status) { exits.push_back(status); },
                        [this] { ++restarts; },
                        stopping.get_token()};
};

}  // namespace tallowick::shell::testing
