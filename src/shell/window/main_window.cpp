#include "shell/window/main_window.h"

#include <nlohmann/json.hpp>

#include "shell/window/context_menu.h"
#include "shell/window/gobject_ptr.h"
#include "shell/window/navigation_policy.h"

namespace tallowick::shell {
namespace {

void set_icon(GtkWindow* window, const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
    return;
  }
  // The pixels are constant data of the program; the pixbuf views them.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

// Rendering without accelerated compositing, which on a machine without a
// GPU costs far more than it gives. Measured under Xvfb against the same
// runs with compositing forced on: the data indicator's 3 s pulse kept the web
// process at 123 to 125% of a core instead of 6 to 7%, the idle process tree
// took 335 MB instead of 226 MB, and during a stream of 11.5 KB/s the web
// process used 370 to 520% of a core instead of 110% while its worst frame
// gap grew from about 50 ms to 290 to 390 ms. WebKit's own switches
// (WEBKIT_DISABLE_COMPOSITING_MODE, WEBKIT_FORCE_COMPOSITING_MODE), when
// set, decide instead.
void set_rendering_mode(WebKitSettings* settings) {
  if (g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") != nullptr ||
      g_getenv("WEBKIT_FORCE_COMPOSITING_MODE") != nullptr) {
    return;
  }
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// Garbage collection when JavaScriptCore's allocation budget runs out, not in
// the idle time between frames. WebKit's opportunistic collections there are
// young-generation ones, and under a steady stream they can come often enough
// that the budget never runs out: no full collection follows, and what the
// bounded log drops stays in the old generation. At 1.2 MB/s that happened in
// 6 of 10 of the window benchmark's one-minute soaks: the web process's
// heap grew by some 18 MB/s (the tree from 420 MB to 1.4 GB), with 511 young
// and 2 full collections. Without them, three soaks in a row held the tree at
// 310 to 327 MB, with 30 to 34 full collections each, and the web process
// took less CPU (72 to 82% of a core at 1.2 MB/s instead of 78 to 88%).
void set_collection_mode(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature),
                  "OpportunisticSweepingAndGarbageCollection") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace

MainWindow::MainWindow(const WindowConfig& config, const Icon& icon, const WebContext& context,
                       const std::string& start_url, std::string local_origin, std::string token,
                       WindowHooks hooks)
    : label_(config.label),
      local_origin_(std::move(local_origin)),
      hooks_(std::move(hooks)),
      automation_(context.automation()) {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  bridge_ = std::make_unique<ScriptBridge>(
      content.get(), std::move(token), local_origin_, label_, hooks_.route,
      [this] {
        return ShownPage{shows_local_page(), generation_};
      },
      hooks_.before_answer);

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                   content.get(), "is-controlled-by-automation", context.automation(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  set_rendering_mode(settings);
  set_collection_mode(settings);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width),
                              static_cast<int>(config.height));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_deletable(window, config.closable);
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (config.x && config.y)
    gtk_window_move(window, static_cast<int>(*config.x), static_cast<int>(*config.y));
  set_icon(window, icon);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // With drag and drop left to the window, the web view takes no drops: on
  // its own it loads a dropped file in place of the page, which would leave
  // the window without the application. Turned off, the page gets them.
  if (config.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view_));

  g_signal_connect(view_, "load-changed", G_CALLBACK(&MainWindow::on_load_changed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&MainWindow::on_context_menu), this);
  // The application has one window: window.open() and the like get none.
  g_signal_connect(view_, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  g_signal_connect(window_, "destroy", G_CALLBACK(&MainWindow::on_destroy), this);
  // Closing the web view (a WebDriver session that ends) closes the window.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);

  webkit_web_view_load_uri(view_, start_url.c_str());
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.visible) {
    gtk_widget_show_all(window_);
    if (config.focus) gtk_window_present(window);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }
}

MainWindow::~MainWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
  }
}

bool MainWindow::shows_local_page() const {
  if (window_ == nullptr) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  if (uri == nullptr) return false;
  const auto url = Url::parse(uri);
  return url && url->origin() == local_origin_;
}

void MainWindow::evaluate(std::uint64_t generation, const std::string& script,
                          std::function<void()> done) {
  // Only the application's own page gets data from the native side, and
  // only what was meant for it.
  if (generation != generation_ || !shows_local_page()) return done();
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, &MainWindow::evaluated,
                                      new std::function<void()>(std::move(done)));
}

// WebKit answers every evaluation, with an error when the page went away.
void MainWindow::evaluated(GObject* view, GAsyncResult* result, gpointer done) {
  const std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(done));
  GError* error = nullptr;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  if (error != nullptr) g_error_free(error);
  (*then)();
}

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  ++window->generation_;
  if (window->hooks_.page_changed) {
    window->hooks_.page_changed(PageRef{window->label_, window->generation_});
  }
}

gboolean MainWindow::on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                                     WebKitHitTestResult*, gpointer self) {
  trim_context_menu(menu);
  if (static_cast<MainWindow*>(self)->automation_) {
    // What the menu offers, for the end-to-end tests to read in the page.
    const std::string script =
        "window.__TALLOWICK_CONTEXT_MENU__ = " + nlohmann::json(menu_item_names(menu)).dump() + ";";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // With nothing left to offer there is no menu at all.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// Every navigation, in the page or a frame of it (WebKit does not say which),
// stays on the window's origin, and no new window is opened: nothing the
// page does puts another document into the application's window.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && may_load_in_window(uri, static_cast<MainWindow*>(self)->local_origin_)) {
      return FALSE;  // WebKit goes ahead (a page-made file becomes a download)
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->window_ = nullptr;
  window->view_ = nullptr;
  if (window->hooks_.closed) window->hooks_.closed(window->label_);
}

}  // namespace tallowick::shell
