#pragma once
// The web context of the application's web views: the app-local origin
// (scheme "tallowick") served from the embedded page files, downloads into
// the user's download folder, and, only when asked for, WebDriver automation.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/core/asset_provider.h"
#include "shell/core/semver.h"
#include "shell/window/gobject_ptr.h"

namespace tallowick::shell {

inline constexpr const char* kLocalScheme = "tallowick";
inline constexpr const char* kLocalOrigin = "tallowick://localhost";

struct AutomationInfo {
  std::string name;
  SemVer version;
  // The main web view, which the automation session drives.
  std::function<WebKitWebView*()> main_view;
};

class WebContext {
 public:
  WebContext(const AssetProvider& assets, std::optional<AutomationInfo> automation);
  ~WebContext();
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  WebKitWebContext* get() const { return context_.get(); }
  bool automation() const { return automation_.has_value(); }

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void download_ended(WebKitDownload* download, gpointer self);
  static void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  const AssetProvider& assets_;
  std::optional<AutomationInfo> automation_;
  GObjectPtr<WebKitWebContext> context_;
  std::set<std::string> reserved_;  // destinations of downloads still running
};

}  // namespace tallowick::shell
