#pragma once
// The IPC bridge of one web view: the injected bridge script and the script
// message handler "tallowick" that receives its calls and replies to them.

#include <cstdint>
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/core/command_authority.h"
#include "shell/core/invocation.h"

namespace tallowick::shell {

// What the web view shows when a call arrives.
struct ShownPage {
  bool local = false;            // a page of the app-local origin
  std::uint64_t generation = 0;  // which of its committed pages (see PageRef)
};

class ScriptBridge {
 public:
  using Route = std::function<void(Invocation, const CallOrigin&)>;
  using CurrentPage = std::function<ShownPage()>;
  // Runs on the main thread before an answer goes out.
  using BeforeAnswer = std::function<void()>;

  // `local_origin` is the only origin that gets the bridge script ("tallowick://localhost").
  ScriptBridge(WebKitUserContentManager* manager, std::string token,
               const std::string& local_origin, std::string webview_label, Route route,
               CurrentPage current_page, BeforeAnswer before_answer);
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void receive(JSCValue* value, WebKitScriptMessageReply* reply);

  WebKitUserContentManager* manager_;
  std::string token_;
  std::string label_;
  Route route_;
  CurrentPage current_page_;
  BeforeAnswer before_answer_;
  gulong handler_id_ = 0;
};

}  // namespace tallowick::shell
