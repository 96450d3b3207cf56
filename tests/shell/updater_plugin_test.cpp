// The update plugin's commands: their arguments, and check and
// download_and_install against a real https server on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "https_server.h"
#include "plugin_harness.h"
#include "shell/plugins/pending_update.h"
#include "shell/plugins/updater_plugin.h"
#include "shell/updater/endpoint.h"
#include "test_reply.h"
#include "test_signer.h"
#include "tls_certificate.h"

namespace tallowick::shell {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::Answers;
using updater::testing::as_bytes;
using updater::testing::HttpsServer;
using updater::testing::TestSigner;

// Where the update service answers for this build at version 1.1.1.
std::string update_path() {
  // Matches the endpoint template that UpdaterPluginServer configures, with target, arch and a
  // current version of 1.1.1 filled in; callers drop the leading slash with substr(1) when handing
  // it to put.
  return "/update/" + std::string(updater::kTarget) + "/" + std::string(updater::kArch) + "/1.1.1";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file byte for byte, so comparing it with a program string checks every byte,
  // newlines included.
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path scratch_directory() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and the test's suite and name keep concurrent runs and separate tests out of
  // each other's directory.
  auto dir = fs::temp_directory_path() / ("tallowick-updater-plugin-" + std::to_string(::getpid()) +
                                          "-" + test->test_suite_name() + "-" + test->name());
  // Clears whatever an earlier run under the same name left before the directory is made again.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// One call of the plugin, with its answer once it is given.
struct Call {
  // Shared because the Reply holds its own copy; the answer may arrive after invoke has returned,
  // once the harness runs the plugin's queued task.
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
  bool handled = false;
  // False until the Reply has been called; several tests check this right after invoke to tell an
  // at-once refusal from work left to a task.
  bool answered() const { return !answers->all.empty(); }
  const Answer& answer() const { return answers->only(); }
};

// The page that makes the calls, unless a test says otherwise.
const PageRef kPage{"main", 1};

Call invoke(UpdaterPlugin& plugin, const std::string& command, Payload args,
            const PageRef& page = kPage) {
  Call call;
  // The Invocation carries the full "plugin:updater|" name, while handle() gets the bare command;
  // the page's webview and generation become the call's window and page.
  auto c = testing::call("plugin:updater|" + command, std::move(args), call.answers, page.webview,
                         page.generation);
  // False means the plugin declined the command and left it to the shell.
  call.handled = plugin.handle(command, c);
  return call;
}

// ---- set-up and arguments, no network ----

TEST(UpdaterPluginSetup, NeedsValidSettings) {
  const struct {
    const char* name;
    std::optional<json> settings;
    std::string error;
  } cases[] = {
      {"no entry", std::nullopt, "the configuration has no settings for the updater"},
      {"plain http", json{{"endpoints", {"http://updates.example/latest"}}, {"pubkey", "KEY"}},
       "invalid updater settings: endpoint is not an https address: http://updates.example/latest"},
      {"no key", json{{"endpoints", json::array()}}, "invalid updater settings: missing `pubkey`"},
  };
  for (const auto& c : cases) {
    testing::PluginHarness harness;
    // The "no entry" case leaves the configuration without any updater key at all.
    if (c.settings) harness.app.config.plugins.emplace("updater", *c.settings);
    UpdaterPlugin plugin;
    const auto ready = plugin.setup(harness.context);
    ASSERT_FALSE(ready) << c.name;
    EXPECT_EQ(ready.error(), c.error) << c.name;
  }
}

struct UpdaterPluginArgs : ::testing::Test {
  void SetUp() override {
    // The port-1 address only has to pass setup's https check: every case in this fixture is
    // refused before any request, and "KEY" is accepted at setup although it is no readable key.
    harness.app.config.plugins.emplace(
        "updater", json{{"endpoints", {"https://127.0.0.1:1/update"}}, {"pubkey", "KEY"}});
    ASSERT_TRUE(plugin.setup(harness.context));
  }
  testing::PluginHarness harness;
  // No trust and a target that does not exist; no test here gets as far as writing to it.
  UpdaterPlugin plugin{UpdaterPlugin::Options{{}, fs::path("/nonexistent/tallowick")}};
};

TEST_F(UpdaterPluginArgs, RefusesBadArgumentsAtOnce) {
  // `known` names a real PendingUpdate on kPage, while `other` names a resource of another type,
  // which must be refused like an unknown id.
  const auto known =
      *harness.resources.add(kPage, std::make_shared<PendingUpdate>(updater::Update{}));
  const auto other = *harness.resources.add(kPage, std::make_shared<int>(5));
  // Channel id 7; the cases below use a non-numeric id, an empty id and a bare number as things
  // that are not channels.
  const std::string channel = "__CHANNEL__:7";
  const auto missing = [](const char* key, const char* command) {
    return std::string("invalid args `") + key + "` for command `" + command + "`: command " +
           command + " missing required key " + key;
  };
  const std::string not_a_channel =
      "invalid args `onEvent` for command `download_and_install`: expected a channel "
      "(\"__CHANNEL__:<id>\")";
  const struct {
    const char* command;
    Payload args;
    std::string error;
  } cases[] = {
      {"download_and_install", json{{"rid", known}}, missing("onEvent", "download_and_install")},
      {"download_and_install", json{{"onEvent", "__CHANNEL__:x"}, {"rid", known}}, not_a_channel},
      {"download_and_install", json{{"onEvent", "__CHANNEL__:"}, {"rid", known}}, not_a_channel},
      {"download_and_install", json{{"onEvent", 7}, {"rid", known}}, not_a_channel},
      {"download_and_install", json{{"onEvent", channel}}, missing("rid", "download_and_install")},
      {"download_and_install", json{{"onEvent", channel}, {"rid", "1"}},
       "invalid args `rid` for command `download_and_install`: invalid type: string, expected an "
       "unsigned integer"},
      {"download_and_install", json{{"onEvent", channel}, {"rid", 999}},
       "resource id 999 is invalid"},
      {"download_and_install", json{{"onEvent", channel}, {"rid", other}},
       "resource id " + std::to_string(other) + " is invalid"},
      {"download_and_install", json{{"onEvent", channel}, {"rid", std::uint64_t{1} << 32 | known}},
       "resource id " + std::to_string(std::uint64_t{1} << 32 | known) + " is invalid"},
      {"download", json{{"rid", known}}, missing("onEvent", "download")},
      {"download", json{{"onEvent", channel}, {"rid", 999}}, "resource id 999 is invalid"},
      {"install", json::object(), missing("rid", "install")},
      {"install", json{{"rid", 999}}, "resource id 999 is invalid"},
  };
  // Each case is answered at once, before any task runs: argument and resource checks come before
  // the public key is ever looked at.
  for (const auto& c : cases) {
    const auto call = invoke(plugin, c.command, c.args);
    EXPECT_TRUE(call.handled);
    ASSERT_TRUE(call.answered()) << c.command << " " << c.error;
    EXPECT_FALSE(call.answer().ok);
    EXPECT_EQ(call.answer().body, c.error);
  }
  // A refused call must leave no work queued and send nothing on channel 7.
  EXPECT_TRUE(harness.tasks.empty());
  EXPECT_TRUE(harness.channel_messages(7).empty());
}

TEST_F(UpdaterPluginArgs, LeavesOtherCommandsToTheShell) {
  // Only the exact snake_case names are the plugin's; the camelCase form and unrelated commands go
  // back unhandled.
  EXPECT_FALSE(invoke(plugin, "downloadAndInstall", json::object()).handled);
  EXPECT_FALSE(invoke(plugin, "close", json::object()).handled);
}

TEST_F(UpdaterPluginArgs, InstallNeedsADownloadFirst) {
  // A fresh PendingUpdate with no download kept, so install has nothing to put in.
  const auto rid =
      *harness.resources.add(kPage, std::make_shared<PendingUpdate>(updater::Update{}));
  auto call = invoke(plugin, "install", json{{"rid", rid}});
  EXPECT_FALSE(call.answered());  // the install itself runs on a worker
  // Runs the queued worker tasks on this thread, which is where the install answers.
  harness.run_tasks();
  ASSERT_TRUE(call.answered());
  EXPECT_FALSE(call.answer().ok);
  EXPECT_EQ(call.answer().body, "the update has not been downloaded");
}

// ---- against an https server ----

class UpdaterPluginServer : public ::testing::Test {
 protected:
  // Matches the "__CHANNEL__:42" literal that the download tests send.
  static constexpr std::uint64_t kChannel = 42;

  void SetUp() override {
    // The fixture's server is a python3 script; without it every test here is skipped and TearDown
    // finds dir empty.
    if (!HttpsServer::available()) GTEST_SKIP() << "python3 is needed for the test server";
    dir = scratch_directory();
    fs::create_directories(dir / "www");
    const auto certificate =
        updater::testing::make_self_signed_certificate(dir, "server", "IP:127.0.0.1");
    server = std::make_unique<HttpsServer>(dir / "www", certificate);
    target = dir / "tallowick";
    // The target starts as "old program", so a test can tell whether an install overwrote it.
    std::ofstream(target, std::ios::binary) << "old program";
    harness.app.config.plugins.emplace(
        "updater",
        json{{"endpoints", {server->url("/update/{{target}}/{{arch}}/{{current_version}}")}}});
    // The self-signed certificate is the only trust the plugin is given, passed in through
    // Options.
    trust = updater::TlsTrust{certificate.certificate};
    use_key(signer.pubkey_setting());
  }

  // Sets a new plugin up with `pubkey` as its public key.
  void use_key(const std::string& pubkey) {
    // A new plugin is made after each change because the key is read from the configuration in
    // setup.
    harness.app.config.plugins["updater"]["pubkey"] = pubkey;
    plugin = std::make_unique<UpdaterPlugin>(UpdaterPlugin::Options{trust, target});
    ASSERT_TRUE(plugin->setup(harness.context));
  }
  void TearDown() override {
    // The server goes first so that it stops serving out of dir before dir is deleted.
    server.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }

  void put(const std::string& path, const std::string& content) const {
    server->put(path, content);
  }

  // Serves version 1.2.0 whose file is `program`, signed as `signature`; the
  // file is served as https_server.py serves `file_kind` (".stall", say).
  void offer_update(const std::string& program, const std::string& signature,
                    const std::string& file_kind = "") const {
    // The URL served in the metadata never carries file_kind, so the client asks for the same
    // address whatever kind of file is stored.
    put("files/tallowick-1.2.0" + file_kind, program);
    // Version 1.2.0 is newer than the 1.1.1 in the path, so check offers it.
    put(update_path().substr(1), json{{"version", "1.2.0"},
                                      {"notes", "Faster"},
                                      {"pub_date", "2026-03-01T10:00:00Z"},
                                      {"url", server->url("/files/tallowick-1.2.0")},
                                      {"signature", signature}}
                                     .dump());
  }

  // Runs check and answers its metadata.
  json checked() {
    auto call = invoke(*plugin, "check", json::object());
    EXPECT_TRUE(call.handled);
    // check queues its fetch, so there is no answer until run_tasks.
    EXPECT_FALSE(call.answered());
    harness.run_tasks();
    EXPECT_TRUE(call.answered());
    EXPECT_TRUE(call.answer().ok) << call.answer().body;
    return json::parse(call.answer().body);
  }

  // Runs download_and_install of `rid`; the channel's messages as they stood
  // when the answer came, and the answer.
  std::pair<std::vector<json>, Answer> download_and_install(const json& rid) {
    // Filled in by the Reply, which captures these locals by reference; it is called while
    // run_tasks is still inside this function.
    std::vector<json> before_answer;
    Answer answer;
    Invocation c{"plugin:updater|download_and_install",
                 json{{"onEvent", "__CHANNEL__:" + std::to_string(kChannel)}, {"rid", rid}}, "main",
                 Reply([&](Answer a) {
                   // Takes the messages as they stand at the answer; for the later emptiness check
                   // to hold, channel_messages can only give back messages not already read.
                   before_answer = harness.channel_messages(kChannel);
                   answer = std::move(a);
                 })};
    EXPECT_TRUE(plugin->handle("download_and_install", c));
    harness.run_tasks();
    EXPECT_TRUE(harness.channel_messages(kChannel).empty());  // nothing after the answer
    return {before_answer, answer};
  }

  fs::path dir;
  fs::path target;
  updater::TlsTrust trust;
  std::unique_ptr<HttpsServer> server;
  TestSigner signer;
  testing::PluginHarness harness;
  std::unique_ptr<UpdaterPlugin> plugin;
};

TEST_F(UpdaterPluginServer, CheckAnswersNullWithoutANewerVersion) {
  // A ".status" file of 204 makes the server answer with no content, which check reports as a JSON
  // null.
  put(update_path().substr(1) + ".status", "204");
  EXPECT_EQ(checked(), json(nullptr));
}

TEST_F(UpdaterPluginServer, CheckRejectsWithTheFailure) {
  // Nothing was put at the update path, so the server answers 404 and check fails with that
  // status.
  auto call = invoke(*plugin, "check", json::object());
  harness.run_tasks();
  ASSERT_TRUE(call.answered());
  EXPECT_FALSE(call.answer().ok);
  EXPECT_EQ(call.answer().body,
            "failed to fetch " + server->url(update_path()) + ": HTTP status 404");
}

TEST_F(UpdaterPluginServer, DownloadAndInstallReportsProgressThenFinished) {
  // 200 KiB arrives in more than one chunk, so Progress events fall between Started and Finished.
  const std::string program(200 * 1024, 'N');
  offer_update(program, signer.signature(as_bytes(program)));

  const auto metadata = checked();
  ASSERT_TRUE(metadata.is_object());
  // currentVersion comes from the running build, while notes and pub_date come back as body and
  // date, and rawJson is the served document.
  EXPECT_EQ(metadata["currentVersion"], "1.1.1");
  EXPECT_EQ(metadata["version"], "1.2.0");
  EXPECT_EQ(metadata["body"], "Faster");
  EXPECT_EQ(metadata["date"], "2026-03-01T10:00:00Z");
  EXPECT_EQ(metadata["rawJson"]["version"], "1.2.0");

  const auto [messages, answer] = download_and_install(metadata["rid"]);
  EXPECT_TRUE(answer.ok) << answer.body;
  // The body is JSON text, so a null result reads as "null".
  EXPECT_EQ(answer.body, "null");
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front(),
            (json{{"event", "Started"}, {"data", {{"contentLength", program.size()}}}}));
  EXPECT_EQ(messages.back(), (json{{"event", "Finished"}}));
  std::uint64_t received = 0;
  // Everything between the first and last message must be Progress, and the chunk lengths must add
  // up to the file's size.
  for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
    ASSERT_EQ(messages[i]["event"], "Progress");
    received += messages[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, program.size());
  EXPECT_EQ(read_file(target), program);
}

TEST_F(UpdaterPluginServer, DownloadAndInstallRefusesABadSignature) {
  const std::string program = "new program";
  // The signature covers other bytes, so verification fails and the old program stays.
  offer_update(program, signer.signature(as_bytes("another program")));

  const auto [messages, answer] = download_and_install(checked()["rid"]);
  EXPECT_FALSE(answer.ok);
  EXPECT_FALSE(answer.body.empty());
  for (const auto& m : messages) EXPECT_NE(m["event"], "Finished");
  EXPECT_EQ(read_file(target), "old program");
}

TEST_F(UpdaterPluginServer, DownloadKeepsTheFileForInstall) {
  const std::string program = "new program";
  offer_update(program, signer.signature(as_bytes(program)));
  const auto rid = checked()["rid"];

  // A download alone keeps the verified bytes in the PendingUpdate instead of installing them.
  auto download = invoke(*plugin, "download", json{{"onEvent", "__CHANNEL__:42"}, {"rid", rid}});
  harness.run_tasks();
  ASSERT_TRUE(download.answered());
  EXPECT_TRUE(download.answer().ok) << download.answer().body;
  const auto messages = harness.channel_messages(kChannel);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front()["event"], "Started");
  EXPECT_EQ(messages.back(), (json{{"event", "Finished"}}));
  EXPECT_EQ(read_file(target), "old program");  // nothing installed yet

  auto install = invoke(*plugin, "install", json{{"rid", rid}});
  harness.run_tasks();
  ASSERT_TRUE(install.answered());
  EXPECT_TRUE(install.answer().ok) << install.answer().body;
  EXPECT_EQ(read_file(target), program);

  // The kept file went in; another install needs another download.
  auto again = invoke(*plugin, "install", json{{"rid", rid}});
  harness.run_tasks();
  ASSERT_TRUE(again.answered());
  EXPECT_EQ(again.answer().body, "the update has not been downloaded");
}

TEST_F(UpdaterPluginServer, DownloadRefusesABadSignatureAndKeepsNothing) {
  offer_update("new program", signer.signature(as_bytes("another program")));
  const auto rid = checked()["rid"];

  // A failed signature check must not leave bytes behind for a later install.
  auto download = invoke(*plugin, "download", json{{"onEvent", "__CHANNEL__:42"}, {"rid", rid}});
  harness.run_tasks();
  ASSERT_TRUE(download.answered());
  EXPECT_FALSE(download.answer().ok);
  for (const auto& m : harness.channel_messages(kChannel)) EXPECT_NE(m["event"], "Finished");

  auto install = invoke(*plugin, "install", json{{"rid", rid}});
  harness.run_tasks();
  EXPECT_EQ(install.answer().body, "the update has not been downloaded");
  EXPECT_EQ(read_file(target), "old program");
}

TEST_F(UpdaterPluginServer, RefusesToDownloadAtOnceWithAnUnreadableKey) {
  const std::string program = "new program";
  offer_update(program, signer.signature(as_bytes(program)));
  // The delivered placeholder, nothing, and Base64 of a text that is no key.
  for (const std::string key : {"REPLACE_WITH_YOUR_MINISIGN_PUBLIC_KEY", "", "bm90IGEga2V5"}) {
    use_key(key);
    const auto metadata = checked();  // checking still works
    ASSERT_TRUE(metadata.is_object()) << key;
    for (const char* command : {"download", "download_and_install"}) {
      const auto call =
          invoke(*plugin, command, json{{"onEvent", "__CHANNEL__:42"}, {"rid", metadata["rid"]}});
      // Answered without run_tasks: an unreadable key stops both commands before any download task
      // is queued.
      ASSERT_TRUE(call.answered()) << key << " " << command;  // before any download
      EXPECT_FALSE(call.answer().ok);
      EXPECT_TRUE(call.answer().body.starts_with("invalid public key: ")) << call.answer().body;
      EXPECT_TRUE(harness.tasks.empty());
    }
  }
  EXPECT_TRUE(harness.channel_messages(kChannel).empty());
  EXPECT_EQ(read_file(target), "old program");
}

TEST_F(UpdaterPluginServer, ACheckReplacesTheUpdateOfThePreviousOne) {
  const std::string program = "new program";
  offer_update(program, signer.signature(as_bytes(program)));
  // The id is read as 32 bits here, which is enough for the ids this fixture hands out.
  const auto first = checked()["rid"].get<std::uint32_t>();
  auto download = invoke(*plugin, "download", json{{"onEvent", "__CHANNEL__:42"}, {"rid", first}});
  harness.run_tasks();
  ASSERT_TRUE(download.answered() && download.answer().ok);
  // A weak pointer, to see the kept bytes freed without keeping them alive.
  const std::weak_ptr<const std::vector<std::uint8_t>> kept =
      harness.resources.get<PendingUpdate>(first)->kept_download();
  ASSERT_FALSE(kept.expired());

  // The page never closes what a check gave it: the next check does.
  const auto second = checked()["rid"].get<std::uint32_t>();
  EXPECT_NE(second, first);
  EXPECT_EQ(harness.resources.get<PendingUpdate>(first), nullptr);
  EXPECT_TRUE(kept.expired());
  auto install = invoke(*plugin, "install", json{{"rid", first}});
  // Refused at once, before any task, because the first id is no longer a resource.
  ASSERT_TRUE(install.answered());
  EXPECT_EQ(install.answer().body, "resource id " + std::to_string(first) + " is invalid");

  // A check that finds nothing newer lets the last update go as well.
  fs::remove(dir / "www" / update_path().substr(1));
  put(update_path().substr(1) + ".status", "204");
  EXPECT_EQ(checked(), json(nullptr));
  EXPECT_EQ(harness.resources.get<PendingUpdate>(second), nullptr);
}

// A reload while a check is slow: the new page's check finds the update, then
// the old page's check fails. The new page keeps its update, and installs it.
TEST_F(UpdaterPluginServer, ALateCheckOfAnEarlierPageLeavesTheNewPagesUpdateAlone) {
  const std::string program = "new program";
  offer_update(program, signer.signature(as_bytes(program)));
  // Page generation 1 asks first; its task stays queued while generation 2 is shown and asks in
  // turn.
  auto earlier = invoke(*plugin, "check", json::object(), {"main", 1});
  harness.resources.page_shown({"main", 2});  // a page commits before it can call
  auto later = invoke(*plugin, "check", json::object(), {"main", 2});
  ASSERT_EQ(harness.tasks.size(), 2u);
  // The earlier page's task is taken out of the queue so that the later one runs first.
  auto earlier_task = std::move(harness.tasks.front());
  harness.tasks.erase(harness.tasks.begin());
  harness.run_tasks();
  ASSERT_TRUE(later.answered() && later.answer().ok) << later.answer().body;
  const auto rid = json::parse(later.answer().body)["rid"];

  // With the metadata gone, the earlier page's check can only fail, and that failure must not drop
  // the update that generation 2 holds.
  fs::remove(dir / "www" / update_path().substr(1));
  earlier_task();
  ASSERT_TRUE(earlier.answered());
  EXPECT_FALSE(earlier.answer().ok);

  auto download =
      invoke(*plugin, "download", json{{"onEvent", "__CHANNEL__:42"}, {"rid", rid}}, {"main", 2});
  harness.run_tasks();
  ASSERT_TRUE(download.answered());
  EXPECT_TRUE(download.answer().ok) << download.answer().body;
  auto install = invoke(*plugin, "install", json{{"rid", rid}}, {"main", 2});
  harness.run_tasks();
  ASSERT_TRUE(install.answered());
  EXPECT_TRUE(install.answer().ok) << install.answer().body;
  EXPECT_EQ(read_file(target), program);
}

// The update of a check that ends after its page went is kept for nobody.
TEST_F(UpdaterPluginServer, ACheckThatEndsAfterItsPageWentKeepsNothing) {
  const std::string program = "new program";
  offer_update(program, signer.signature(as_bytes(program)));
  const auto kept = checked()["rid"].get<std::uint32_t>();
  // Queued on generation 1, which is replaced before the task runs.
  auto late = invoke(*plugin, "check", json::object());
  harness.resources.page_shown({"main", 2});
  // Showing the new page drops generation 1's update at once, before the late check runs.
  EXPECT_EQ(harness.resources.get<PendingUpdate>(kept), nullptr);

  harness.run_tasks();
  ASSERT_TRUE(late.answered());
  EXPECT_FALSE(late.answer().ok);
  EXPECT_EQ(late.answer().body, "the page that asked for the check is gone");
  // Ids are never reused: the one after `kept` would be the late check's.
  EXPECT_EQ(harness.resources.get<PendingUpdate>(kept + 1), nullptr);
  // The new page's own check is not held up by what the old one left.
  auto fresh = invoke(*plugin, "check", json::object(), {"main", 2});
  harness.run_tasks();
  ASSERT_TRUE(fresh.answered() && fresh.answer().ok) << fresh.answer().body;
  // The new page's check gets an update of its own that can be looked up.
  EXPECT_NE(harness.resources.get<PendingUpdate>(json::parse(fresh.answer().body)["rid"]), nullptr);
}

TEST_F(UpdaterPluginServer, EndingTheApplicationStopsAStalledDownload) {
  const std::string program(64 * 1024, 'N');
  // Only the first 4096 bytes are served, under the ".stall" kind, while the signature covers the
  // whole 64 KiB program, so the transfer hangs waiting for the rest.
  offer_update(program.substr(0, 4096), signer.signature(as_bytes(program)), ".stall");
  const auto rid = checked()["rid"];

  Call call;
  auto c = testing::call("plugin:updater|download_and_install",
                         json{{"onEvent", "__CHANNEL__:42"}, {"rid", rid}}, call.answers);
  ASSERT_TRUE(plugin->handle("download_and_install", c));
  // The download blocks, so its task runs on another thread while this one waits for the stall and
  // then asks to stop.
  std::thread worker([this] { harness.run_tasks(); });
  const bool stalled = server->wait_until_stalled("files/tallowick-1.2.0");
  const auto asked = std::chrono::steady_clock::now();
  // Asking the harness to stop must cancel the transfer without waiting for the download's own
  // time limit.
  harness.stopping.request_stop();
  worker.join();
  // The download's own limit is a minute without data; ending takes no wait.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  // Checked after join, so the worker is joined even when the server never saw the stall.
  EXPECT_TRUE(stalled);

  ASSERT_TRUE(call.answered());
  EXPECT_FALSE(call.answer().ok);
  // Any answer containing the cancellation message will do; the rest of the body may vary.
  EXPECT_NE(call.answer().body.find("the transfer was cancelled"), std::string::npos)
      << call.answer().body;
  for (const auto& m : harness.channel_messages(kChannel)) EXPECT_NE(m["event"], "Finished");
  EXPECT_EQ(read_file(target), "old program");
}

}  // namespace
}  // namespace tallowick::shell
