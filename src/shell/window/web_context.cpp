#include "shell/window/web_context.h"

#include <filesystem>

#include <glib/gstdio.h>

#include "shell/window/asset_request.h"
#include "shell/window/download_name.h"

namespace tallowick::shell {
namespace {

std::filesystem::path download_folder() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// The page is one local document: WebKit's resource caches are off. The
// web process's memory is left to WebKit's defaults. Memory-pressure
// settings (a check of its footprint every second, collecting past 100 MB)
// were tried with the window's garbage collection as it is now, and gave
// nothing: at 1.2 MB/s the process tree ended the phase at 310 to 343 MB with
// them and at 314 MB without, and stayed between 302 and 343 MB over a one-minute
// soak with them and between 305 and 328 MB without, while the check itself
// cost about half a percent of a core with the window idle.
WebKitWebContext* new_web_context() {
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace

WebContext::WebContext(const AssetProvider& assets, std::optional<AutomationInfo> automation)
    : assets_(assets), automation_(std::move(automation)), context_(new_web_context()) {
  webkit_web_context_register_uri_scheme(context_.get(), kLocalScheme, &WebContext::serve, this,
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);
  g_signal_connect(context_.get(), "download-started", G_CALLBACK(&WebContext::on_download), this);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&WebContext::on_automation),
                     this);
  }
}

WebContext::~WebContext() {
  g_signal_handlers_disconnect_by_data(context_.get(), this);
}

void WebContext::serve(WebKitURISchemeRequest* request, gpointer self) {
  const auto& assets = static_cast<WebContext*>(self)->assets_;
  const char* raw = webkit_uri_scheme_request_get_path(request);
  auto served = serve_asset(assets, decode_request_path(raw ? raw : ""));
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* bytes = new std::vector<std::uint8_t>(std::move(served->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, bytes);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  const auto size = static_cast<gint64>(g_bytes_get_size(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), served->media_type.c_str());
  // Also as a header, so that the page's fetch() sees the type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", served->media_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void WebContext::on_download(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(&WebContext::decide_destination),
                   self);
  g_signal_connect(download, "finished", G_CALLBACK(&WebContext::download_ended), self);
}

// Saved under the suggested base name in the download folder, without
// asking, never over an existing file or a running download's file.
gboolean WebContext::decide_destination(WebKitDownload* download, gchar* suggested, gpointer self) {
  auto& reserved = static_cast<WebContext*>(self)->reserved_;
  const auto folder = download_folder();
  g_mkdir_with_parents(folder.c_str(), 0700);
  const auto destination = download_destination(
      folder, suggested ? suggested : "",
      [&](const std::filesystem::path& p) { return reserved.contains(p.string()); });
  GCharPtr uri(g_filename_to_uri(destination.c_str(), nullptr, nullptr));
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  reserved.insert(destination.string());
  g_object_set_data_full(G_OBJECT(download), "tallowick-destination", g_strdup(destination.c_str()),
                         g_free);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

// "finished" comes after a failure too.
void WebContext::download_ended(WebKitDownload* download, gpointer self) {
  if (const auto* path = static_cast<const char*>(
          g_object_get_data(G_OBJECT(download), "tallowick-destination"))) {
    static_cast<WebContext*>(self)->reserved_.erase(path);
  }
}

void WebContext::on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  const auto& info = *static_cast<WebContext*>(self)->automation_;
  WebKitApplicationInfo* app = webkit_application_info_new();
  webkit_application_info_set_name(app, info.name.c_str());
  webkit_application_info_set_version(app, static_cast<guint64>(info.version.major),
                                      static_cast<guint64>(info.version.minor),
                                      static_cast<guint64>(info.version.patch));
  webkit_automation_session_set_application_info(session, app);
  webkit_application_info_unref(app);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     const auto& i = *static_cast<WebContext*>(data)->automation_;
                     return i.main_view ? i.main_view() : nullptr;
                   }),
                   self);
}

}  // namespace tallowick::shell
