// The check and the download against a real https server on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "https_server.h"
#include "shell/updater/updater.h"
#include "test_signer.h"
#include "tls_certificate.h"

namespace tallowick::shell::updater {
namespace {

namespace fs = std::filesystem;
using testing::as_bytes;
using testing::CertificateFiles;
using testing::HttpsServer;
using testing::TestSigner;

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class UpdateServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP here skips the test body. TearDown still runs, with dir still empty.
    if (!HttpsServer::available()) GTEST_SKIP() << "python3 is needed for the test server";
    // The process id and the test name make the directory unique per run and per test. remove_all
    // clears whatever an earlier run left there.
    dir = fs::temp_directory_path() /
          ("tallowick-updater-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "www");
    certificate =
        testing::make_self_signed_certificate(dir, "server", "IP:127.0.0.1,DNS:localhost");
    server = std::make_unique<HttpsServer>(dir / "www", certificate);
    trust.ca_file = certificate.certificate;
    // For a check from 1.1.1 this expands to the update/linux/x86_64/1.1.1 path that the tests put
    // files at.
    settings.endpoints = {server->url("/update/{{target}}/{{arch}}/{{current_version}}")};
    settings.pubkey = signer.pubkey_setting();
    key = *parse_update_public_key(settings.pubkey);
  }
  void TearDown() override {
    // The server child is stopped before its directory is removed.
    server.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }

  void put(const std::string& path, const std::string& content) const {
    server->put(path, content);
  }

  fs::path dir;
  CertificateFiles certificate;
  std::unique_ptr<HttpsServer> server;
  TlsTrust trust;
  UpdaterSettings settings;
  TestSigner signer;
  MinisignPublicKey key;
};

// ---- check ----

TEST_F(UpdateServer, NoContentMeansNoUpdate) {
  // This `.status` file holding 204 makes the endpoint answer with no content. check reports that
  // as success with no update.
  put("update/linux/x86_64/1.1.1.status", "204");
  const auto result = check(settings, "1.1.1", trust);
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->has_value());
}

TEST_F(UpdateServer, OffersANewerVersion) {
  put("update/linux/x86_64/1.1.1",
      R"({"version": "1.2.0", "notes": "Faster", "pub_date": "2026-03-01T10:00:00Z",
          "url": "https://127.0.0.1/files/tallowick", "signature": "c2ln"})");
  const auto result = check(settings, "1.1.1", trust);
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->version, "1.2.0");
  EXPECT_EQ((*result)->current_version, "1.1.1");
  // The dynamic form's notes come back as body.
  EXPECT_EQ((*result)->body, "Faster");
  EXPECT_EQ((*result)->download_url, "https://127.0.0.1/files/tallowick");
}

TEST_F(UpdateServer, IgnoresAnOlderVersion) {
  put("update/linux/x86_64/1.1.1",
      R"({"version": "1.0.9", "url": "https://127.0.0.1/f", "signature": "c2ln"})");
  const auto result = check(settings, "1.1.1", trust);
  ASSERT_TRUE(result) << result.error();
  // An older version is a successful answer with no update, not an error.
  EXPECT_FALSE(result->has_value());
}

TEST_F(UpdateServer, ReportsBadAnswers) {
  // The cap case is 1048577 spaces, one byte over the 1048576 named in the expected error.
  const struct {
    const char* name;
    std::string content;
    const char* error;
  } cases[] = {
      {"malformed JSON", R"({"version": "1.2.0",)", "invalid update metadata: not a JSON document"},
      {"no entry for this platform",
       R"({"version": "1.2.0", "platforms": {"darwin-aarch64": {"url": "u", "signature": "s"}}})",
       "no platform entry for linux-x86_64"},
      {"larger than the cap", std::string(1024 * 1024 + 1, ' '), "larger than 1048576 bytes"},
  };
  // Every case writes to the same path, each put overwriting the last.
  for (const auto& c : cases) {
    put("update/linux/x86_64/1.1.1", c.content);
    const auto result = check(settings, "1.1.1", trust);
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(contains(result.error(), c.error)) << c.name << ": " << result.error();
  }
}

TEST_F(UpdateServer, TriesTheEndpointsInOrder) {
  // Only /second exists. /first answers 404 and check moves on to the next endpoint.
  put("second.status", "204");
  settings.endpoints = {server->url("/first"), server->url("/second")};
  const auto found = check(settings, "1.1.1", trust);
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(found->has_value());

  // Once an earlier endpoint answers, a later missing one does not turn the result into a failure.
  settings.endpoints = {server->url("/second"), server->url("/missing")};
  EXPECT_TRUE(check(settings, "1.1.1", trust));  // the first answer counts

  // When every endpoint fails, the error names the last one tried, with its status.
  settings.endpoints = {server->url("/first"), server->url("/missing")};
  const auto failed = check(settings, "1.1.1", trust);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "failed to fetch " + server->url("/missing") + ": HTTP status 404");

  // With no endpoints at all, check fails.
  settings.endpoints = {};
  EXPECT_FALSE(check(settings, "1.1.1", trust));
}

TEST_F(UpdateServer, RefusesAServerItDoesNotTrust) {
  put("update/linux/x86_64/1.1.1.status", "204");
  // The system's CA store does not know the throwaway certificate.
  const auto untrusted = check(settings, "1.1.1");
  ASSERT_FALSE(untrusted);
  EXPECT_TRUE(contains(untrusted.error(), "failed to fetch " + server->url("/update/linux/")))
      << untrusted.error();

  // A trusted certificate for another host name is refused as well.
  const auto other = testing::make_self_signed_certificate(dir, "other", "DNS:update.invalid");
  const HttpsServer other_server(dir / "www", other);
  settings.endpoints = {other_server.url("/update/{{target}}/{{arch}}/{{current_version}}")};
  const auto mismatch = check(settings, "1.1.1", TlsTrust{other.certificate});
  ASSERT_FALSE(mismatch);
  EXPECT_TRUE(contains(mismatch.error(), "failed to fetch ")) << mismatch.error();
}

// ---- download and install ----

class UpdateInstall : public UpdateServer {
 protected:
  void SetUp() override {
    UpdateServer::SetUp();
    // IsSkipped is true after the base GTEST_SKIP, and server would be null then.
    if (IsSkipped()) return;
    fs::create_directories(dir / "app");
    target = dir / "app" / "tallowick";
    std::ofstream(target, std::ios::binary) << "old executable";
    // The 0755 mode is checked again after installing, to show that it survives.
    fs::permissions(target, fs::perms(0755));
    // Each byte is i*7 cut to a char, e.g. i = 40 gives 280, stored as 24. The content is not
    // uniform, so shifted or lost bytes would show.
    for (std::size_t i = 0; i < new_file.size(); ++i) new_file[i] = static_cast<char>(i * 7);
  }

  // Builds an update from 1.1.1 to 1.2.0 at a path on the test server without going through check.
  Update update_at(const std::string& path, const std::string& signature) const {
    Update update;
    update.current_version = "1.1.1";
    update.version = "1.2.0";
    update.download_url = server->url(path);
    update.signature = signature;
    return update;
  }

  std::size_t files_in_app_dir() const {
    // One entry means the target alone, with nothing temporary left beside it.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir / "app"), {}));
  }

  fs::path target;
  std::string new_file = std::string(300 * 1024, '\0');
  std::vector<DownloadEvent> events;
  // Records each event in order for the checks after the transfer.
  ProgressCallback record = [this](const DownloadEvent& event) { events.push_back(event); };
};

TEST_F(UpdateInstall, ChecksDownloadsVerifiesAndInstalls) {
  put("files/tallowick-1.2.0", new_file);
  // The static form, with an entry for linux-x86_64 and a real signature over new_file.
  put("update/linux/x86_64/1.1.1",
      nlohmann::json{{"version", "1.2.0"},
                     {"platforms",
                      {{"linux-x86_64",
                        {{"url", server->url("/files/tallowick-1.2.0")},
                         {"signature", signer.signature(as_bytes(new_file))}}}}}}
          .dump());
  const auto found = check(settings, "1.1.1", trust);
  ASSERT_TRUE(found && found->has_value()) << (found ? "no update" : found.error());

  const auto installed = download_and_install(**found, key, target, record, trust);
  ASSERT_TRUE(installed) << installed.error();

  EXPECT_EQ(read_file(target), new_file);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
  EXPECT_EQ(files_in_app_dir(), 1u);

  // Started with the length, then the pieces, then Finished.
  ASSERT_GE(events.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<DownloadStarted>(events.front()));
  EXPECT_EQ(std::get<DownloadStarted>(events.front()).content_length, new_file.size());
  EXPECT_TRUE(std::holds_alternative<DownloadFinished>(events.back()));
  std::uint64_t received = 0;
  // Every event between the first and the last must be Progress. Their lengths add up to the file
  // size, however the body was split.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_TRUE(std::holds_alternative<DownloadProgress>(events[i])) << i;
    received += std::get<DownloadProgress>(events[i]).chunk_length;
  }
  EXPECT_EQ(received, new_file.size());
  // 307200 is 300 * 1024, the size of new_file.
  EXPECT_EQ(download_event_json(events.front()).dump(),
            R"({"data":{"contentLength":307200},"event":"Started"})");
  EXPECT_EQ(download_event_json(events.back()).dump(), R"({"event":"Finished"})");
  // Progress events serialise the same way, shown here with a length of 12.
  EXPECT_EQ(download_event_json(DownloadProgress{12}).dump(),
            R"({"data":{"chunkLength":12},"event":"Progress"})");
}

TEST_F(UpdateInstall, DownloadsWithoutAnnouncedLengthOrThroughARedirect) {
  // The `.stream` file is served with no announced length, and the `.redirect` file answers with a
  // redirect to the URL in its content. Both reach the same bytes.
  put("files/streamed.stream", new_file);
  put("files/moved.redirect", server->url("/files/streamed"));
  for (const char* path : {"/files/streamed", "/files/moved"}) {
    events.clear();
    // The empty signature does not stop this call, which only downloads.
    const auto bytes = download(update_at(path, ""), record, trust);
    ASSERT_TRUE(bytes) << path << ": " << bytes.error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), new_file) << path;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::get<DownloadStarted>(events.front()).content_length, std::nullopt) << path;
    EXPECT_TRUE(std::holds_alternative<DownloadFinished>(events.back())) << path;
  }
}

TEST_F(UpdateInstall, InstallsNothingUnlessTheSignatureHolds) {
  put("files/tallowick-1.2.0", new_file);
  const TestSigner stranger;
  const struct {
    const char* name;
    std::string signature;
    const char* error;
  } cases[] = {
      {"signed by another key", stranger.signature(as_bytes(new_file)),
       "signature verification failed: "},
      {"signature of another file", signer.signature(as_bytes("old executable")),
       "signature verification failed: "},
      {"no signature", "", "invalid signature: "},
  };
  for (const auto& c : cases) {
    events.clear();
    const auto installed = download_and_install(update_at("/files/tallowick-1.2.0", c.signature),
                                                key, target, record, trust);
    ASSERT_FALSE(installed) << c.name;
    // rfind at position 0 matches only at the start, so each error must begin with the expected
    // prefix.
    EXPECT_TRUE(installed.error().rfind(c.error, 0) == 0) << c.name << ": " << installed.error();
    // The target is unchanged and no file was added, whatever the cause.
    EXPECT_EQ(read_file(target), "old executable") << c.name;
    EXPECT_EQ(files_in_app_dir(), 1u) << c.name;
    for (const auto& event : events)
      EXPECT_FALSE(std::holds_alternative<DownloadFinished>(event)) << c.name;
  }
}

TEST_F(UpdateInstall, ReportsFailedDownloads) {
  put("files/big", new_file);
  // A redirect to plain http on the same port.
  put("files/plain.redirect", "http://127.0.0.1:" + std::to_string(server->port()) + "/files/big");
  HttpsLimits small = kDownloadLimits;
  // 1024 bytes is far below the 307200-byte file, so this cap is reached partway through the
  // transfer.
  small.max_bytes = 1024;
  const struct {
    const char* name;
    std::string url;
    HttpsLimits limits;
    const char* error;
  } cases[] = {
      {"missing file", server->url("/files/absent"), kDownloadLimits, "HTTP status 404"},
      {"redirect to http", server->url("/files/plain"), kDownloadLimits, "Protocol \"http\""},
      {"plain http address", "http://127.0.0.1/files/big", kDownloadLimits, "not an https address"},
      {"over the size cap", server->url("/files/big"), small,
       "the answer is larger than 1024 bytes"},
  };
  for (const auto& c : cases) {
    events.clear();
    // The path is replaced by each case's URL. The signature is the valid one, so only the
    // transfer can fail.
    Update update = update_at("/", signer.signature(as_bytes(new_file)));
    update.download_url = c.url;
    // Each case's limits are passed in place of the defaults.
    const auto installed = download_and_install(update, key, target, record, trust, c.limits);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_TRUE(contains(installed.error(), "failed to download " + c.url + ": " + c.error))
        << c.name << ": " << installed.error();
    EXPECT_EQ(read_file(target), "old executable") << c.name;
    for (const auto& event : events) {
      EXPECT_FALSE(std::holds_alternative<DownloadFinished>(event)) << c.name;
    }
  }
}

// ---- ending the program while the update service stalls ----

// A TCP listener that never speaks: a client connects, then waits for the
// TLS handshake for ever.
class SilentListener {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
  // back.
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // fd_ < 0 is checked first, so a failed socket call never reaches bind.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("test listener: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    // Accepted connections stay open until the listener goes, so a client keeps waiting instead of
    // seeing the connection close.
    for (const int fd : clients_) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Takes the next client's connection; false if none comes within a minute.
  bool wait_for_client() {
    pollfd waiting{fd_, POLLIN, 0};
    // 60000 ms is the minute of the comment above. poll must report exactly one ready descriptor.
    if (::poll(&waiting, 1, 60'000) != 1) return false;
    // accept can fail and store -1, and then the result is false.
    clients_.push_back(::accept(fd_, nullptr, nullptr));
    return clients_.back() >= 0;
  }

 private:
  int fd_;
  int port_ = 0;
  std::vector<int> clients_;
};

TEST_F(UpdateInstall, AStopRequestEndsAStalledTransferAtOnce) {
  SilentListener silent;
  // Both paths carry the stall suffix that wait_until_stalled is paired with. The file's stalled
  // answer holds only its first 4096 bytes.
  put("update/linux/x86_64/1.1.1.stall", "");
  put("files/stalling.stall", new_file.substr(0, 4096));
  const Update stalling = update_at("/files/stalling", signer.signature(as_bytes(new_file)));
  UpdaterSettings unanswered = settings;
  // An endpoint on the silent listener, where the TLS handshake never completes.
  unanswered.endpoints = {silent.url("/update")};
  // Turns any result into its error text, or "no failure" on success, so every case ends in a
  // string.
  const auto failure_of = [](const auto& result) {
    return result ? std::string("no failure") : result.error();
  };
  // The download reports on its own thread; the test waits for its first piece.
  std::atomic<bool> progressed = false;
  std::atomic<bool> finished = false;
  // Only the third case reports here. The flags stay set across cases and are checked after the
  // loop.
  const ProgressCallback report = [&](const DownloadEvent& event) {
    if (std::holds_alternative<DownloadProgress>(event)) progressed = true;
    if (std::holds_alternative<DownloadFinished>(event)) finished = true;
  };
  // Waits up to a minute for the first Progress event, in 10 ms steps.
  const auto wait_for_progress = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!progressed && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return progressed.load();
  };

  const struct {
    const char* name;
    std::function<std::string(std::stop_token)> run;  // answers the failure text
    std::function<bool()> wait_until_stalled;
  } cases[] = {
      {"check, the answer stalls",
       [&](std::stop_token stop) { return failure_of(check(settings, "1.1.1", trust, stop)); },
       [&] { return server->wait_until_stalled("update/linux/x86_64/1.1.1"); }},
      {"check, the TLS handshake is never answered",
       [&](std::stop_token stop) { return failure_of(check(unanswered, "1.1.1", trust, stop)); },
       [&] { return silent.wait_for_client(); }},
      {"download and install, the file stalls",
       [&](std::stop_token stop) {
         return failure_of(
             download_and_install(stalling, key, target, report, trust, kDownloadLimits, stop));
       },
       [&] { return server->wait_until_stalled("files/stalling") && wait_for_progress(); }},
  };
  for (const auto& c : cases) {
    std::stop_source stop;
    std::string failure;
    std::thread transfer([&] { failure = c.run(stop.get_token()); });
    // The stop is requested only after the transfer is known to hang, so the timing measures
    // cancellation rather than a normal end.
    const bool stalled = c.wait_until_stalled();
    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    // join returns only once the transfer has given up, and failure is written before that.
    transfer.join();
    // The transfer's own limits are a minute and more; ending takes no wait.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5)) << c.name;
    // Checked after the join, so a failed wait still lets the thread end first.
    EXPECT_TRUE(stalled) << c.name;
    EXPECT_TRUE(contains(failure, "the transfer was cancelled")) << c.name << ": " << failure;
  }
  // The download had begun, and ended without Finished and without an install.
  EXPECT_TRUE(progressed);
  EXPECT_FALSE(finished);
  // The partial download never replaced the target.
  EXPECT_EQ(read_file(target), "old executable");
  EXPECT_EQ(files_in_app_dir(), 1u);
}

TEST_F(UpdateInstall, InstallsNothingOnceStopIsRequested) {
  put("files/tallowick-1.2.0", new_file);
  const Update update = update_at("/files/tallowick-1.2.0", signer.signature(as_bytes(new_file)));

  // Asked before the download and as its last piece arrives.
  std::stop_source before;
  // Stopped before the call: the result is a failure with no event at all, not even Started.
  before.request_stop();
  const auto refused =
      download_and_install(update, key, target, record, trust, kDownloadLimits, before.get_token());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(events.empty());

  std::stop_source at_the_end;
  std::uint64_t received = 0;
  const ProgressCallback stop_at_the_end = [&](const DownloadEvent& event) {
    if (const auto* piece = std::get_if<DownloadProgress>(&event)) received += piece->chunk_length;
    // Stop is requested inside the callback for the last piece, once the chunk lengths add up to
    // 307200.
    if (received == new_file.size()) at_the_end.request_stop();
  };
  const auto ended = download_and_install(update, key, target, stop_at_the_end, trust,
                                          kDownloadLimits, at_the_end.get_token());
  // All pieces arrived, yet the result is a failure and the target is untouched.
  EXPECT_EQ(received, new_file.size());
  ASSERT_FALSE(ended);
  EXPECT_EQ(read_file(target), "old executable");
  EXPECT_EQ(files_in_app_dir(), 1u);
}

}  // namespace
}  // namespace tallowick::shell::updater
