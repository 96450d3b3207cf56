#pragma once
// The running application: what run() builds from the builder and the
// context, alive until the main loop ends.

#include <memory>
#include <stop_token>
#include <vector>

#include "platform/expected.h"
#include "shell/builder.h"
#include "shell/core/app_context.h"
#include "shell/events/event_pump.h"
#include "shell/events/event_registry.h"
#include "shell/ipc/call_router.h"
#include "shell/plugins/resource_table.h"
#include "shell/window/color_scheme.h"
#include "shell/window/main_window.h"
#include "shell/window/web_context.h"
#include "shell/worker_pool.h"

namespace tallowick::shell {

struct RunOutcome {
  int status = 0;
  bool restart = false;
};

class Application {
 public:
  // Needs GTK initialised.
  static Expected<std::unique_ptr<Application>> build(Builder builder, AppContext context);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the main loop until the last window closes or a plugin ends the
  // application.
  RunOutcome run();

 private:
  Application(Builder builder, AppContext context);
  Expected<void> start();
  void end(RunOutcome outcome);  // any thread
  void evaluate(const PageRef& page, const std::string& script, std::function<void()> done);
  void page_shown(const PageRef& page);
  void window_closed();

  AppContext context_;
  ManagedState state_;
  ResourceTable resources_;
  EventRegistry registry_;
  std::shared_ptr<EventPump> pump_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  ProgramFactory factory_;
  PageHook page_hook_;
  EndHook run_ended_;
  std::unique_ptr<PluginContext> plugin_context_;
  std::unique_ptr<CallRouter> router_;
  std::unique_ptr<WorkerPool> workers_;
  std::stop_source stopping_;  // requested when the application ends
  bool automation_ = false;
  std::unique_ptr<ColorSchemeFollower> color_scheme_;
  std::unique_ptr<WebContext> web_context_;
  std::vector<std::unique_ptr<MainWindow>> windows_;
  int open_windows_ = 0;
  RunOutcome outcome_;
};

}  // namespace tallowick::shell
