// The shell with the fixture page and a few test commands, for the
// WebDriver test: started by WebKitWebDriver with --automation.
//   echo          answers its arguments (bytes as an array of numbers)
//   emit_events   emits `count` "fixture-event" events from a worker thread,
//                 payload {"n": i}
//   emit_raw      emits "fixture-raw" with each of the texts `payloads` as
//                 its payload, as they are, from a worker thread
//   channel_burst sends `count` messages {"n": i} over the channel `onEvent`
//                 from a worker thread, then answers null
//   channel_stream sends {"n": i} over the channel `onEvent` every
//                 millisecond from a worker thread until stream_stop
//   stream_sent   answers how many messages the stream has sent
//   fail          answers with the failure "Not connected"
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "config/app_context_builder.h"
#include "shell/builder.h"
#include "shell/core/call_args.h"

namespace tallowick::config {
AssetTable fixture_page();
}

namespace {

using namespace tallowick;

struct Stream {
  std::atomic<std::uint64_t> sent{0};
  std::atomic<bool> stop{false};
};

shell::CommandHandler make_handler(const shell::PluginContext& shell) {
  return [&shell, stream = std::make_shared<Stream>()](shell::Invocation& call) {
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
    } else if (call.command == "emit_raw") {
      auto payloads = shell::argument(call, "emit_raw", "payloads");
      std::vector<std::string> texts;
      if (payloads && (*payloads)->is_array()) {
        for (const auto& text : **payloads) {
          if (text.is_string()) texts.push_back(text.get<std::string>());
        }
      }
      if (texts.empty()) {
        call.reply.reject("emit_raw needs `payloads`, a list of texts");
        return true;
      }
      shell.spawn([app = shell.app(), texts = std::move(texts)] {
        for (const auto& text : texts) app.emit("fixture-raw", text);
      });
      call.reply.resolve("null");
    } else if (call.command == "channel_stream") {
      auto channel = shell.channel(call, "channel_stream", "onEvent");
      if (!channel) {
        call.reply.reject(channel.error());
        return true;
      }
      stream->stop = false;
      shell.spawn([channel = *channel, stream] {
        // At most a minute, so that a test that fails half-way ends.
        for (std::uint64_t i = 0; i < 60'000 && !stream->stop; ++i) {
          channel.send({{"n", i}});
          stream->sent = i + 1;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
      call.reply.resolve("null");
    } else if (call.command == "stream_sent") {
      call.reply.resolve(std::to_string(stream->sent.load()));
    } else if (call.command == "stream_stop") {
      stream->stop = true;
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
  builder.program([](const shell::PluginContext& shell) {
    return shell::ProgramHooks{make_handler(shell), {}, {}};
  });
  auto context = config::build_app_context(config::PageAssets(config::fixture_page()));
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 101;
  }
  auto ran = std::move(builder).run(std::move(*context));
  std::fprintf(stderr, "error while running application: %s\n", ran.error().c_str());
  return 101;
}
