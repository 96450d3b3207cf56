#include "shell/application.h"

#include <gtk/gtk.h>

#include "shell/events/queue_event_sink.h"
#include "shell/ipc/bridge_token.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/event_plugin.h"
#include "shell/plugins/resources_plugin.h"
#include "shell/window/main_thread.h"

namespace tallowick::shell {
namespace {

constexpr std::size_t kWorkerThreads = 2;

}  // namespace

Application::Application(Builder builder, AppContext context)
    : context_(std::move(context)),
      state_(std::move(builder.state_)),
      factory_(std::move(builder.factory_)),
      automation_(builder.automation_) {
  pump_ = EventPump::create(
      registry_, [this](const PageRef& page, const std::string& script,
                        std::function<void()> done) { evaluate(page, script, std::move(done)); });
  // The shell's own plugins first, then the program's, in their order.
  plugins_.push_back(std::make_unique<EventPlugin>(registry_, pump_->queue()));
  plugins_.push_back(std::make_unique<AppPlugin>(context_));
  plugins_.push_back(std::make_unique<ResourcesPlugin>(resources_));
  for (auto& plugin : builder.plugins_) plugins_.push_back(std::move(plugin));
}

// The teardown, in this order whatever the members' order:
// 1. Transfers still running give up, so that the workers can be joined at
//    once whatever the network does.
// 2. The program ends what it runs (its session), while everything that it
//    uses still stands.
// 3. The windows go. Answers that the main loop has not handed over by now
//    are dropped with it (see on_main_thread).
// 4. The shell's worker tasks end, before the plugins and the state they use.
// 5. What holds on to the program's state goes: its hooks and the plugins.
// 6. The managed values end, newest first (the program's state before the
//    runtime its ports are tied to).
Application::~Application() {
  stopping_.request_stop();
  if (run_ended_) run_ended_();
  windows_.clear();
  workers_.reset();
  router_.reset();
  page_hook_ = nullptr;
  run_ended_ = nullptr;
  factory_ = nullptr;
  plugins_.clear();
  state_.clear();
}

Expected<std::unique_ptr<Application>> Application::build(Builder builder, AppContext context) {
  std::unique_ptr<Application> app(new Application(std::move(builder), std::move(context)));
  if (auto started = app->start(); !started) return fail(std::move(started).error());
  return app;
}

Expected<void> Application::start() {
  if (!context_.authority) return fail("the application context has no command authority");
  if (!context_.assets) return fail("the application context has no page assets");
  if (context_.config.windows.empty()) return fail("the configuration has no window");
  for (std::size_t i = 0; i < plugins_.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (plugins_[i]->name() == plugins_[j]->name()) {
        return fail("plugin " + std::string(plugins_[i]->name()) + " is registered twice");
      }
    }
  }
  auto token = make_bridge_token();
  if (!token) return fail(std::move(token).error());

  workers_ = std::make_unique<WorkerPool>(kWorkerThreads);
  plugin_context_ = std::make_unique<PluginContext>(
      context_, pump_->queue(), AppHandle(std::make_shared<QueueEventSink>(pump_->queue())), state_,
      resources_, [this](std::function<void()> task) { workers_->spawn(std::move(task)); },
      [this](int status) {
        end({status, false});
      },
      [this] {
        end({0, true});
      },
      stopping_.get_token());

  context_.assets->on_start();
  for (auto& plugin : plugins_) {
    if (auto ready = plugin->setup(*plugin_context_); !ready) {
      return fail("plugin " + std::string(plugin->name()) + " failed to set up: " + ready.error());
    }
  }
  auto program = factory_ ? factory_(*plugin_context_) : ProgramHooks{};
  router_ =
      std::make_unique<CallRouter>(*context_.authority, plugins_, std::move(program.commands));
  page_hook_ = std::move(program.page_shown);
  run_ended_ = std::move(program.run_ended);

  const auto& build = context_.config.build;
  const std::string origin = build.use_dev_server ? build.dev_url.origin() : kLocalOrigin;
  std::optional<AutomationInfo> automation;
  if (automation_) {
    automation = AutomationInfo{context_.package_info.name, context_.package_info.version,
                                [this]() -> WebKitWebView* {
                                  return windows_.empty() ? nullptr : windows_.front()->view();
                                }};
  }
  color_scheme_ = std::make_unique<ColorSchemeFollower>();
  web_context_ = std::make_unique<WebContext>(*context_.assets, std::move(automation));

  WindowHooks hooks{
      [this](Invocation call, const CallOrigin& from) { router_->route(std::move(call), from); },
      // What a command sent the page before answering arrives before the answer.
      [pump = std::weak_ptr<EventPump>(pump_)] {
        if (auto p = pump.lock()) p->flush();
      },
      [this](const PageRef& page) { page_shown(page); },
      [this](const std::string&) { window_closed(); }};
  for (const auto& window : context_.config.windows) {
    if (!window.create) continue;
    const std::string url =
        build.use_dev_server
            ? build.dev_url.to_string()
            : std::string(kLocalOrigin) + "/" +
                  (window.url.starts_with('/') ? window.url.substr(1) : window.url);
    windows_.push_back(std::make_unique<MainWindow>(window, context_.default_window_icon,
                                                    *web_context_, url, origin, *token, hooks));
    ++open_windows_;
  }
  return {};
}

RunOutcome Application::run() {
  if (open_windows_ > 0) gtk_main();
  return outcome_;
}

void Application::end(RunOutcome outcome) {
  on_main_thread([this, outcome] {
    outcome_ = outcome;
    gtk_main_quit();
  });
}

void Application::evaluate(const PageRef& page, const std::string& script,
                           std::function<void()> done) {
  for (const auto& window : windows_) {
    if (window->label() == page.webview)
      return window->evaluate(page.generation, script, std::move(done));
  }
  done();
}

void Application::page_shown(const PageRef& page) {
  // Nothing of the pages that this one replaced outlives them: their
  // subscriptions, their resources, and what the program keeps for them.
  registry_.forget_webview(page.webview);
  resources_.page_shown(page);
  if (page_hook_) page_hook_(page);
}

void Application::window_closed() {
  if (--open_windows_ == 0) gtk_main_quit();
}

}  // namespace tallowick::shell
