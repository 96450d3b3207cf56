#pragma once
// One application window: a GTK window holding one web view with the IPC
// bridge, made from the window's configuration.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/app_context.h"
#include "shell/core/page_ref.h"
#include "shell/core/url.h"
#include "shell/window/script_bridge.h"
#include "shell/window/web_context.h"

namespace tallowick::shell {

struct WindowHooks {
  ScriptBridge::Route route;
  ScriptBridge::BeforeAnswer before_answer;
  std::function<void(const PageRef& page)> page_changed;  // a new page committed
  std::function<void(const std::string& label)> closed;   // the window is gone
};

class MainWindow {
 public:
  // `start_url` is the page to load; `local_origin` the origin whose pages
  // get the bridge and count as the application's own.
  MainWindow(const WindowConfig& config, const Icon& icon, const WebContext& context,
             const std::string& start_url, std::string local_origin, std::string token,
             WindowHooks hooks);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  const std::string& label() const { return label_; }
  WebKitWebView* view() const { return view_; }
  // True while the web view shows a page of the app-local origin.
  bool shows_local_page() const;
  // Runs `script` in the page numbered `generation` (see PageRef), then calls
  // `done` once, on the main thread; at once, without running it, when that
  // page is no longer shown or is not the application's own.
  void evaluate(std::uint64_t generation, const std::string& script, std::function<void()> done);

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void evaluated(GObject* view, GAsyncResult* result, gpointer done);
  static void on_destroy(GtkWidget*, gpointer self);

  std::string label_;
  std::string local_origin_;
  WindowHooks hooks_;
  bool automation_ = false;  // driven by WebDriver (end-to-end tests)
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::uint64_t generation_ = 0;  // of the page shown: one more with every committed load
  std::unique_ptr<ScriptBridge> bridge_;
};

}  // namespace tallowick::shell
