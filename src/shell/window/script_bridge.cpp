/*
 * Receives the calls that the injected bridge script posts to the "tallowick" handler and sends
 * each one's answer back through WebKit's reply object. The constructor installs the script for
 * the local origin's top frame and registers the handler. For each message, receive holds the
 * reply in a PendingReply and reads the message into a PostedCall. accept_call checks it against
 * the token. A rejected call is answered at once; an accepted one goes to the route with a Reply
 * whose answer post_answer carries to the main loop.
 */
#include "shell/window/script_bridge.h"

#include <memory>

#include "shell/ipc/bridge_call.h"
#include "shell/ipc/bridge_script.h"
#include "shell/window/gobject_ptr.h"
#include "shell/window/main_thread.h"

namespace tallowick::shell {

namespace {

// Must match the detail in the signal name connected in the constructor, or messages to the
// registered handler reach no callback.
constexpr const char* kHandlerName = "tallowick";

// A reply held until its answer arrives; released on the main thread. The
// answer's value is made in the JavaScript context of the message that it
// answers, as WebKit expects of a reply.
struct PendingReply {
  // Takes its own references on the reply and on the message's context, so both outlive the signal
  // emission while the answer is pending.
  PendingReply(JSCValue* message, WebKitScriptMessageReply* r, ScriptBridge::BeforeAnswer b)
      : reply(webkit_script_message_reply_ref(r)),
        context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
        before(std::move(b)) {}
  // The context goes with its GObjectPtr; only the reply needs releasing here.
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
  // Not copyable: a copy would unref the same reply twice.
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
  ScriptBridge::BeforeAnswer before;
};

// The envelope goes back as a JavaScript string created in the message's own context.
void answer_now(const PendingReply& pending, const std::string& envelope) {
  GObjectPtr<JSCValue> value(jsc_value_new_string(pending.context.get(), envelope.c_str()));
  webkit_script_message_reply_return_value(pending.reply, value.get());
}

// Hands the answer to the main loop.
void post_answer(std::shared_ptr<PendingReply> pending, std::string envelope) {
  // The shared_ptr keeps the reply alive until the main loop runs this; if the loop has ended, the
  // work is dropped and the reply is released unanswered.
  on_main_thread([pending = std::move(pending), envelope = std::move(envelope)] {
    if (pending->before) pending->before();
    answer_now(*pending, envelope);
  });
}

// Gives nullopt when the property is missing or is not a string, so a number under "token" or
// "cmd" counts as absent rather than being converted.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> v(jsc_value_object_get_property(object, name));
  if (!v || !jsc_value_is_string(v.get())) return std::nullopt;
  GCharPtr text(jsc_value_to_string(v.get()));
  return std::string(text ? text.get() : "");
}

// Only a JavaScript number qualifies: the string "1" gives nullopt, while fractions and NaN pass
// through unchanged.
std::optional<double> number_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> v(jsc_value_object_get_property(object, name));
  if (!v || !jsc_value_is_number(v.get())) return std::nullopt;
  return jsc_value_to_double(v.get());
}

// Gives decoded bytes or parsed JSON; Absent when "args" is missing or undefined; Other for
// anything unusable.
decltype(PostedCall::args) read_args(JSCValue* object) {
  // The bridge script sends bytes as Base64 text under "bytes", anything
  // else as JSON-able "args".
  if (jsc_value_object_has_property(object, "bytes")) {
    // A "bytes" key takes precedence: "args" is not read when it exists.
    GObjectPtr<JSCValue> b(jsc_value_object_get_property(object, "bytes"));
    if (!b || !jsc_value_is_string(b.get())) return PostedCall::Other{};
    GCharPtr text(jsc_value_to_string(b.get()));
    gsize size = 0;
    // For "AQID" this gives size 3 and the bytes 1, 2, 3.
    guchar* data = g_base64_decode(text.get(), &size);
    std::vector<std::uint8_t> bytes(data, data + size);
    g_free(data);
    return bytes;
  }
  GObjectPtr<JSCValue> v(jsc_value_object_get_property(object, "args"));
  if (!v || jsc_value_is_undefined(v.get())) return PostedCall::Absent{};
  // A top-level string, number or boolean gives Other; only null and objects are serialised.
  if (!jsc_value_is_null(v.get()) && !jsc_value_is_object(v.get())) return PostedCall::Other{};
  GCharPtr text(jsc_value_to_json(v.get(), 0));
  if (!text) return PostedCall::Other{};
  // Parsed without exceptions: malformed text yields a discarded value, not a throw.
  auto json = nlohmann::json::parse(text.get(), nullptr, false);
  if (json.is_discarded()) return PostedCall::Other{};
  return json;
}

PostedCall read_call(JSCValue* value) {
  PostedCall posted;
  // Arrays, typed arrays and array buffers are objects to JavaScriptCore, so they are excluded
  // explicitly; for anything else no property is read.
  posted.is_object = jsc_value_is_object(value) && !jsc_value_is_array(value) &&
                     !jsc_value_is_typed_array(value) && !jsc_value_is_array_buffer(value);
  if (!posted.is_object) return posted;
  posted.token = string_property(value, "token");
  posted.id = number_property(value, "id");
  posted.cmd = string_property(value, "cmd");
  posted.args = read_args(value);
  return posted;
}

}  // namespace

ScriptBridge::ScriptBridge(WebKitUserContentManager* manager, std::string token,
                           const std::string& local_origin, std::string webview_label, Route route,
                           CurrentPage current_page, BeforeAnswer before_answer)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))),
      token_(std::move(token)),
      label_(std::move(webview_label)),
      route_(std::move(route)),
      current_page_(std::move(current_page)),
      before_answer_(std::move(before_answer)) {
  // Injection is limited to pages matching the local origin's pattern, in the top frame only,
  // before the page's own scripts run.
  const std::string allowed = bridge_script_pattern(local_origin);
  const char* allow_list[] = {allowed.c_str(), nullptr};
  const std::string source = bridge_script(token_, local_origin);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager_, script);
  webkit_user_script_unref(script);

  // Registered with replies, so each message carries a reply object to answer; the null world name
  // selects the default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandlerName,
                                                                         nullptr);
  // The id is kept so the destructor can disconnect exactly this handler.
  handler_id_ = g_signal_connect(manager_, "script-message-with-reply-received::tallowick",
                                 G_CALLBACK(&ScriptBridge::on_message), this);
}

ScriptBridge::~ScriptBridge() {
  // Disconnects before unregistering so no message reaches a destroyed bridge, then drops the
  // reference the constructor took.
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(manager_, kHandlerName);
  g_object_unref(manager_);
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<ScriptBridge*>(self)->receive(value, reply);
  // TRUE tells WebKit that the reply is taken care of, now or later from the main loop.
  return TRUE;
}

void ScriptBridge::receive(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Built before validation so that rejected and accepted calls both answer through the same held
  // reply.
  auto pending = std::make_unique<PendingReply>(value, reply, before_answer_);
  auto call = accept_call(read_call(value), token_);
  if (!call) {
    // A rejected call is answered synchronously, inside the signal, with a failure envelope
    // carrying the rejection's text.
    answer_now(*pending, reply_envelope({false, std::move(call).error()}));
    return;
  }
  Reply answer(
      [pending = std::shared_ptr<PendingReply>(std::move(pending))](const Answer& a) mutable {
        post_answer(std::move(pending), reply_envelope(a));
      });
  // Read at arrival: locality and generation describe the page shown when the message came in, not
  // when it is answered.
  const auto page = current_page_();
  const CallOrigin origin{label_, page.local};
  route_(Invocation{std::move(call->cmd), std::move(call->args), label_, std::move(answer),
                    page.generation},
         origin);
}

}  // namespace tallowick::shell
