// The end of a run with a session open while data arrives, without a
// window: the program as `main` adds it to the shell, a session on a
// pseudo-terminal that streams as a line at 115200 baud does, then the
// shell's teardown as at the end of every run. The session's port is tied
// to the program's runtime, so the teardown must end the session before
// that runtime, and let the port's close finish before the process ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "config/app_context_builder.h"
#include "eventually.h"
#include "main/app/program.h"
#include "pseudo_terminal.h"
#include "shell/application.h"

namespace tallowick::config {
AssetTable fixture_page();
}

namespace tallowick {
namespace {

using namespace std::chrono_literals;

// Counts the "serial-data" events that the program emits.
class DataEvents : public shell::EventSink {
 public:
  void emit(std::string_view event, std::string, const std::optional<shell::PageRef>&) override {
    if (event == "serial-data") {
      ++count;
    }
  }
  std::atomic<int> count{0};
};

// Whether the tty is still kept from other programs: in exclusive mode, or
// locked by a descriptor that is still open.
bool kept_from_others(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return true;
  }
  int exclusive = 0;
  ::ioctl(fd, TIOCGEXCL, &exclusive);
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return exclusive != 0 || locked;
}

TEST(ProgramExit, TheTeardownEndsTheOpenSessionAndItsPortCloses) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  test_support::PseudoTerminal pty;

  shell::Builder builder;
  app::add_program(builder);
  auto* runtime = builder.state().get<runtime::Runtime>();
  auto* state = builder.state().get<session::AppState>();
  auto* ports = builder.state().get<session::ProgramPorts>();
  ASSERT_TRUE(runtime && state && ports);

  auto context = config::build_app_context(config::PageAssets(config::fixture_page()));
  ASSERT_TRUE(context) << context.error();
  for (auto& window : context->config.windows) {
    window.create = false;
  }
  auto app = shell::Application::build(std::move(builder), std::move(*context));
  ASSERT_TRUE(app) << app.error();

  // The page's connect, through the program's command handler on the
  // program's own values.
  auto events = std::make_shared<DataEvents>();
  {
    auto hooks =
        session::make_program_hooks(*runtime, *state, shell::AppHandle(events), {}, ports->held);
    std::promise<shell::Answer> answered;
    auto answer = answered.get_future();
    shell::Invocation call{
        "connect", nlohmann::json{{"config", {{"port_name", pty.path()}, {"baud_rate", 115200}}}},
        "main", shell::Reply([&answered](shell::Answer a) { answered.set_value(std::move(a)); }),
        1};
    ASSERT_TRUE(hooks.commands(call));
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
    const auto connected = answer.get();
    ASSERT_TRUE(connected.ok) << connected.body;
  }  // the test keeps no share of the session

  std::atomic<bool> streaming{true};
  // Until the teardown has ended: some 12 KB/s, which the tty holds for
  // seconds once nobody reads.
  std::thread device([&] {
    const std::string chunk(64, '\x5a');
    try {
      for (auto next = std::chrono::steady_clock::now(); streaming; next += 5500us) {
        pty.send(chunk);
        std::this_thread::sleep_until(next);
      }
    } catch (const std::runtime_error&) {
      // the line is gone
    }
  });
  EXPECT_TRUE(test_support::eventually([&] { return events->count > 10; }, 20s));
  EXPECT_TRUE(kept_from_others(pty.path()));

  (*app)->run();  // no window: the run ends at once
  app->reset();   // what the program does before it exits

  // The close has run to its end: the tty is free for other programs.
  EXPECT_FALSE(kept_from_others(pty.path()));
  streaming = false;
  device.join();
}

}  // namespace
}  // namespace tallowick
