// Opening sessions and the reader task, against pseudo-terminals playing the
// devices.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "job_control.h"
#include "main/core/hex_codec.h"
#include "main/session/reader_task.h"
#include "main/session/session_events.h"
#include "open_port.h"
#include "platform/serial/serial_port.h"
#include "pseudo_terminal.h"
#include "session_harness.h"

namespace tallowick::session::testing {
namespace {

using test_support::PseudoTerminal;

using nlohmann::json;

// Every byte value, in an order that shows any loss or reordering.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  }
  return bytes;
}

std::size_t received_size(const Harness& harness) {
  return harness.sink->received_bytes().size();
}

bool can_open(const std::string& path, Harness& harness) {
  serial::PortSettings settings;
  settings.port_name = path;
  return serial::open_port(settings, harness.runtime.executor(), harness.ports).has_value();
}

TEST(Reader, DeliversABurstAsOrderedChunksOfAtMost1024Bytes) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  const auto before = epoch_millis(std::chrono::system_clock::now());
  const std::string burst = pattern(1500);
  device.send(burst);
  ASSERT_TRUE(eventually([&] { return received_size(harness) >= burst.size(); }));
  const auto after = epoch_millis(std::chrono::system_clock::now());

  const auto events = harness.sink->events_named("serial-data");
  EXPECT_GE(events.size(), 2u);
  for (const Event& event : events) {
    const auto bytes = event.payload.at("bytes").get<std::vector<std::uint8_t>>();
    EXPECT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), 1024u);
    EXPECT_EQ(event.payload.at("hex"), core::format_hex(bytes));
    const auto timestamp = event.payload.at("timestamp").get<std::uint64_t>();
    EXPECT_GE(timestamp, before);
    EXPECT_LE(timestamp, after);
  }
  EXPECT_EQ(harness.sink->received_bytes(), burst);
}

TEST(Reader, DeliversALongStreamOnceAndInOrderWhileSendsInterleave) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  const std::string stream = pattern(std::size_t{256} * 1024);
  std::thread flood([&] {
    for (std::size_t at = 0; at < stream.size(); at += 4096) {
      device.send(std::string_view(stream).substr(at, 4096));
    }
  });
  std::string sent;
  for (int i = 0; i < 40; ++i) {
    const std::string text = "tx" + std::to_string(i) + ";";
    EXPECT_EQ(harness.send(text, "ascii"), null_answer());
    sent += text;
  }
  flood.join();

  EXPECT_EQ(device.receive(sent.size()), sent);
  ASSERT_TRUE(eventually([&] { return received_size(harness) >= stream.size(); }));
  EXPECT_EQ(harness.sink->received_bytes(), stream);
  EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
}

TEST(Reader, EndsTheSessionOnceWhenTheFarEndGoesAway) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  device.unplug();
  ASSERT_TRUE(
      harness.sink->wait_until([](const std::vector<Event>& events) { return !events.empty(); }));
  ASSERT_TRUE(eventually([&] { return !harness.has_session(); }));
  EXPECT_EQ(harness.send("01", "hex"), failure("Not connected"));

  std::this_thread::sleep_for(300ms);  // room for a second event that must not come
  const auto events = harness.sink->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "serial-disconnect");
  EXPECT_EQ(events[0].payload, json({{"reason", "Port closed (EOF)"}}));
}

TEST(Reader, EndsTheSessionOnAReadErrorWithTheSystemsText) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  // From now on every read of the port's descriptor fails with EISDIR.
  harness.with_session_port([](PortHandle& port) {
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    ASSERT_GE(::dup2(directory, port.native_handle()), 0);
    ::close(directory);
  });

  ASSERT_TRUE(
      harness.sink->wait_until([](const std::vector<Event>& events) { return !events.empty(); }));
  const auto events = harness.sink->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "serial-disconnect");
  EXPECT_EQ(events[0].payload, json({{"reason", "Read error: Is a directory (os error 21)"}}));
  ASSERT_TRUE(eventually([&] { return !harness.has_session(); }));
}

// The tty is still there but refuses the read with EIO (here by job control:
// the program reads it from a background process group): that is a read
// error, not the far end going away.
TEST(Reader, EndsTheSessionWithTheReadErrorOfAnEioWithoutHangUp) {
  PseudoTerminal device;
  const std::string seen = test_support::in_child_session([&]() -> std::string {
    Harness harness;
    if (harness.connect(device.path()) != null_answer()) {
      return "connect failed";
    }
    bool background = false;
    harness.with_session_port([&](PortHandle& port) {
      background = test_support::read_from_background(port.native_handle());
    });
    if (!background) {
      return "the tty did not take part";
    }
    if (!harness.sink->wait_until([](const auto& events) { return !events.empty(); })) {
      return "no event";
    }
    std::string text;
    for (const Event& event : harness.sink->events()) {
      text += event.name + " " + event.payload.dump() + ";";
    }
    return text + (eventually([&] { return !harness.has_session(); }) ? " cleared" : " kept");
  });
  EXPECT_EQ(
      seen,
      R"x(serial-disconnect {"reason":"Read error: Input/output error (os error 5)"}; cleared)x");
}

// The cancel comes while the reader waits in its read, and bytes complete
// that read right after: the reader takes them and ends without reporting
// them. Whether the read took them shows in the tty: they are gone from it.
// A cancel that happens to fall between two reads proves nothing (the bytes
// are never read), so the case is tried until one read was in flight.
TEST(Reader, BytesThatCompleteAReadAfterTheCancelAreNotEmitted) {
  bool read_after_cancel = false;
  for (int attempt = 0; attempt < 10 && !read_after_cancel; ++attempt) {
    PseudoTerminal device;
    Harness harness;
    ASSERT_EQ(harness.connect(device.path()), null_answer());
    std::this_thread::sleep_for(50ms);  // the reader settles into its read
    SharedPort port;
    {
      auto slot = harness.state.connection->try_lock();
      ASSERT_TRUE(slot.has_value() && (**slot).has_value());
      port = (**slot)->port;
      (**slot)->cancel.cancel();
    }
    device.send("late");
    // The reader's share is gone once it has ended: the session's and ours.
    ASSERT_TRUE(eventually([&] { return port.use_count() == 2; }));
    auto guard = port->try_lock();
    ASSERT_TRUE(guard.has_value());
    pollfd waiting{(**guard).native_handle(), POLLIN, 0};
    read_after_cancel = ::poll(&waiting, 1, 200) == 0;
    EXPECT_TRUE(harness.sink->events().empty());
  }
  EXPECT_TRUE(read_after_cancel) << "the cancel never met a read in flight";
}

TEST(Reader, ClearsTheSlotOnlyWhileItHoldsItsOwnSession) {
  PseudoTerminal own_device;
  PseudoTerminal other_device;
  Harness harness;
  serial::PortSettings settings;
  settings.port_name = own_device.path();
  auto strand = harness.runtime.make_strand();
  auto own = serial::open_port(settings, strand, harness.ports);
  settings.port_name = other_device.path();
  auto other = serial::open_port(settings, harness.runtime.executor(), harness.ports);
  ASSERT_TRUE(own && other);
  SharedPort own_port = share_port(std::move(*own));
  SharedPort other_port = share_port(std::move(*other));

  // A newer session was stored while this reader ran.
  {
    auto slot = harness.state.connection->try_lock();
    ASSERT_TRUE(slot.has_value());
    (**slot).emplace(Connection{other_port, {}, {}, {}});
  }
  runtime::CancellationToken cancel;
  runtime::JoinHandle reader =
      harness.runtime.spawn(strand, reader_task(shell::AppHandle(harness.sink), cancel.clone(),
                                                own_port, harness.state.connection));
  own_port.reset();
  own_device.unplug();
  ASSERT_TRUE(eventually([&] { return reader.is_finished(); }));

  EXPECT_EQ(harness.sink->events_named("serial-disconnect").size(), 1u);
  auto slot = harness.state.connection->try_lock();
  ASSERT_TRUE(slot.has_value());
  ASSERT_TRUE((**slot).has_value()) << "the newer session must stay";
  EXPECT_EQ((**slot)->port, other_port);
}

TEST(Connect, ReplacesTheOpenSessionWithoutAnEvent) {
  PseudoTerminal first;
  PseudoTerminal second;
  Harness harness;
  ASSERT_EQ(harness.connect(first.path()), null_answer());
  ASSERT_EQ(harness.connect(second.path()), null_answer());

  first.send("old");  // the replaced reader has stopped: never reported
  second.send("new");
  ASSERT_TRUE(eventually([&] { return received_size(harness) >= 3; }));
  // The old port is closed once its reader has stopped.
  EXPECT_TRUE(eventually([&] { return can_open(first.path(), harness); }));

  EXPECT_EQ(harness.sink->received_bytes(), "new");
  EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
}

TEST(Connect, LeavesTheOpenSessionAloneWhenItFails) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  const std::vector<std::pair<json, std::string>> cases{
      {{{"port_name", device.path()}, {"stop_bits", 3}}, "Invalid stop bits: 3 (must be 1 or 2)"},
      {{{"port_name", device.path()}, {"data_bits", 9}}, "Invalid data bits: 9 (must be 5-8)"},
      {{{"port_name", "/dev/tallowick-none"}},
       "Failed to open /dev/tallowick-none: No such file or directory"},
      // The open session holds the port: one holder at a time.
      {{{"port_name", device.path()}},
       "Failed to open " + device.path() + ": Device or resource busy"},
  };
  for (const auto& [config, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(harness.call("connect", json{{"config", config}}), failure(expected));
  }

  device.send("still here");
  ASSERT_TRUE(eventually([&] { return received_size(harness) >= 10; }));
  EXPECT_EQ(harness.sink->received_bytes(), "still here");
  EXPECT_TRUE(harness.has_session());
  EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
}

TEST(SessionEvents, TimeStampsAreWholeMillisecondsSinceTheEpoch) {
  using std::chrono::system_clock;
  const system_clock::time_point epoch;
  EXPECT_EQ(epoch_millis(epoch), 0u);
  EXPECT_EQ(epoch_millis(epoch + std::chrono::microseconds(1999999)), 1999u);
  EXPECT_EQ(epoch_millis(epoch - std::chrono::hours(24)), 0u);
  EXPECT_EQ(epoch_millis(epoch - std::chrono::microseconds(1)), 0u);
}

}  // namespace
}  // namespace tallowick::session::testing
