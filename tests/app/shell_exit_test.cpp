// Closing the window while the update service stalls: the shell ends at once,
// whatever the network does, and installs nothing. The real shell in a real
// window (under Xvfb), with the updater against a stalling https server on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "config/app_context_builder.h"
#include "https_server.h"
#include "shell/application.h"
#include "shell/plugins/updater_plugin.h"
#include "shell/updater/endpoint.h"
#include "test_signer.h"
#include "tls_certificate.h"

namespace tallowick::config {
AssetTable fixture_page();
}

namespace tallowick::shell {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using updater::testing::as_bytes;
using updater::testing::HttpsServer;
using updater::testing::TestSigner;

// The answer of a call made from the test, once it comes (from any thread).
class PendingAnswer {
 public:
  Reply reply() {
    return Reply([this](Answer answer) {
      const std::lock_guard lock(mutex_);
      answer_ = std::move(answer);
      arrived_.notify_all();
    });
  }
  std::optional<Answer> wait(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [this] { return answer_.has_value(); });
    return answer_;
  }
  std::optional<Answer> now() {
    const std::lock_guard lock(mutex_);
    return answer_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Answer> answer_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Closes the application's windows as their close button does.
gboolean close_windows(gpointer closed_at) {
  *static_cast<std::chrono::steady_clock::time_point*>(closed_at) =
      std::chrono::steady_clock::now();
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    if (gtk_window_get_window_type(GTK_WINDOW(w->data)) == GTK_WINDOW_TOPLEVEL) {
      gtk_window_close(GTK_WINDOW(w->data));
    }
  }
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}

TEST(ShellExit, ClosingTheWindowEndsStalledUpdateTransfersAtOnce) {
  if (!HttpsServer::available()) GTEST_SKIP() << "python3 is needed for the test server";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";

  const auto dir =
      fs::temp_directory_path() / ("tallowick-shell-exit-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "www");
  const auto certificate =
      updater::testing::make_self_signed_certificate(dir, "server", "IP:127.0.0.1");
  const HttpsServer server(dir / "www", certificate);
  const auto target = dir / "tallowick";
  std::ofstream(target, std::ios::binary) << "old program";

  // Version 1.2.0 is offered; its file will stall after a first piece.
  const TestSigner signer;
  const std::string program(256 * 1024, 'N');
  const std::string metadata =
      "update/" + std::string(updater::kTarget) + "/" + std::string(updater::kArch) + "/1.1.1";
  server.put("files/tallowick-1.2.0.stall", program.substr(0, 4096));
  server.put(metadata, json{{"version", "1.2.0"},
                            {"url", server.url("/files/tallowick-1.2.0")},
                            {"signature", signer.signature(as_bytes(program))}}
                           .dump());

  auto context = config::build_app_context(config::PageAssets(config::fixture_page()));
  ASSERT_TRUE(context) << context.error();
  context->config.plugins["updater"] =
      json{{"endpoints", {server.url("/update/{{target}}/{{arch}}/{{current_version}}")}},
           {"pubkey", signer.pubkey_setting()}};
  Builder builder;
  auto plugin = std::make_unique<UpdaterPlugin>(
      UpdaterPlugin::Options{updater::TlsTrust{certificate.certificate}, target});
  UpdaterPlugin& updater = *plugin;
  builder.plugin(std::move(plugin));
  auto app = Application::build(std::move(builder), std::move(*context));
  ASSERT_TRUE(app) << app.error();

  const auto call = [&](const char* command, json args, PendingAnswer& answer) {
    Invocation invocation{std::string("plugin:updater|") + command, std::move(args), "main",
                          answer.reply()};
    ASSERT_TRUE(updater.handle(command, invocation));
  };
  PendingAnswer found;
  call("check", json::object(), found);
  const auto update = found.wait(std::chrono::minutes(1));
  ASSERT_TRUE(update && update->ok) << (update ? update->body : "no answer");
  const auto rid = json::parse(update->body)["rid"];

  // Now a check whose answer stalls, and the download of the file that stalls.
  fs::remove(dir / "www" / metadata);
  server.put(metadata + ".stall", "");
  PendingAnswer check;
  PendingAnswer download;
  call("check", json::object(), check);
  call("download_and_install", json{{"onEvent", "__CHANNEL__:1"}, {"rid", rid}}, download);
  ASSERT_TRUE(server.wait_until_stalled(metadata));
  ASSERT_TRUE(server.wait_until_stalled("files/tallowick-1.2.0"));

  std::chrono::steady_clock::time_point closed_at;
  g_idle_add(&close_windows, &closed_at);
  (*app)->run();
  app->reset();  // what the program does before it exits
  const auto took = std::chrono::steady_clock::now() - closed_at;
  std::printf("the shell ended %.0f ms after the window closed\n",
              std::chrono::duration<double, std::milli>(took).count());
  // The transfers' own limits are a minute and more; the aim is well under 1 s.
  EXPECT_LT(took, std::chrono::seconds(5));

  for (auto* answer : {&check, &download}) {
    const auto answered = answer->now();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(answered->ok);
    EXPECT_NE(answered->body.find("the transfer was cancelled"), std::string::npos)
        << answered->body;
  }
  EXPECT_EQ(read_file(target), "old program");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tallowick::shell
