// The shell with the fixture page and a few test commands, for the
// WebDriver test: started by WebKitWebDriver with --automation.
//   echo          answers its arguments (bytes as an array of numbers)
//   emit_events   emits `count` "fixture-event" events from a worker thread,
//                 payload {"n": i}
//   channel_burst sends `count` messages {"n": i} over the channel `onEvent`
//                 from a worker thread, then answers null
//   fail          answers with the failure "Not connected"
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "config/app_context_builder.h"
#include "shell/builder.h"
#include "shell/call_args.h"

namespace tallowick::config {
AssetTable fixture_page();
}

namespace {

using namespace tallowick;

shell::CommandHandler make_handler(const shell::PluginContext& shell) {
  return [&shell](shell::Invocation& call) {
    if (call.command == "echo") {
      if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call.args)) {
        call.reply.resolve(nlohmann::json(*bytes).dump());
      } else {
        call.reply.resolve(std::get<nlohmann::json>(call.args).dump());
      }
    } else if (call.command == "emit_events") {
      auto count = shell::uint_argument(call, "emit_events", "count");
      if (!count) {
        call.reply.reject(count.error());
        return true;
      }
      shell.spawn([app = shell.app(), n = *count] {
        for (std::uint64_t i = 0; i < n; ++i) {
          app.emit("fixture-event", nlohmann::json{{"n", i}}.dump());
        }
      });
      call.reply.resolve("null");
    } else if (call.command == "channel_burst") {
      auto channel = shell.channel(call, "channel_burst", "onEvent");
      auto count = shell::uint_argument(call, "channel_burst", "count");
      if (!channel || !count) {
        call.reply.reject(!channel ? channel.error() : count.error());
        return true;
      }
      shell.spawn([channel = *channel, n = *count, reply = std::move(call.reply)]() mutable {
        for (std::uint64_t i = 0; i < n; ++i) channel.send({{"n", i}});
        reply.resolve("null");
      });
    } else if (call.command == "fail") {
      call.reply.reject("Not connected");
    } else {
      return false;
    }
    return true;
  };
}

}  // namespace

int main(int argc, char** argv) {
  shell::Builder builder;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") builder.allow_automation(true);
  }
  builder.command_handler(shell::HandlerFactory(&make_handler));
  auto context = config::build_app_context(config::PageAssets(config::fixture_page()));
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 101;
  }
  auto ran = std::move(builder).run(std::move(*context));
  std::fprintf(stderr, "error while running application: %s\n", ran.error().c_str());
  return 101;
}
