// The virtual-port commands with a port stored in the slot, as a platform
// that creates virtual ports would leave it.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "open_port.h"
#include "platform/serial/serial_port.h"
#include "pseudo_terminal.h"
#include "session_harness.h"
#include "virtual_port/virtual_port.h"

namespace tallowick::session::testing {
namespace {

using test_support::PseudoTerminal;

using nlohmann::json;

// The path the stored virtual port reports. Its writes go to the pseudo-terminal `device` opened
// in SetUp, so tests compare status answers against this path, encoded as a JSON string.
constexpr const char* kPath = "/dev/ttyTallowickVirtual0";

// Sets its flag when the task's frame unwinds.
struct EndMark {
  // Shared with the test, so the flag can still be read after the coroutine frame that held the
  // mark is gone.
  std::shared_ptr<std::atomic<bool>> ended;
  // Runs when the coroutine frame is destroyed, whether the task finished or was aborted.
  ~EndMark() { *ended = true; }
};

// Waits an hour on a timer, so within a test it ends only when its task is aborted; EndMark then
// sets the flag, which is how the destroy test sees the abort.
asio::awaitable<void> serve_forever(std::shared_ptr<std::atomic<bool>> ended) {
  EndMark mark{std::move(ended)};
  // The timer uses the coroutine's own executor, so it runs on the runtime that spawned the task.
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(1));
  co_await timer.async_wait(asio::use_awaitable);
}

// Members are built before SetUp runs and destroyed in reverse order: the flag, the port share,
// the harness, and then the device.
class StoredVirtualPort : public ::testing::Test {
 protected:
  // Fills the virtual_link slot with a VirtualPort that holds kPath, a shared handle on the
  // pseudo-terminal and a never-ending task. When an ASSERT here fails, gtest skips the test body.
  void SetUp() override {
    serial::PortSettings settings;
    settings.port_name = device.path();
    auto opened = serial::open_port(settings, harness.runtime.executor(), harness.ports);
    ASSERT_TRUE(opened.has_value());
    port = share_port(std::move(*opened));
    // Nothing else runs yet, so try_lock must succeed. The guard is released when SetUp returns,
    // so commands can then take the slot.
    auto slot = harness.state.virtual_link->try_lock();
    ASSERT_TRUE(slot.has_value());
    (**slot).emplace(
        virtual_port::VirtualPort{kPath, port, harness.runtime.spawn(serve_forever(task_ended))});
  }

  shell::Answer send_virtual(std::string_view data, std::string_view format) {
    return harness.call("send_virtual", json{{"data", data}, {"format", format}});
  }

  PseudoTerminal device;
  Harness harness;
  SharedPort port;
  std::shared_ptr<std::atomic<bool>> task_ended = std::make_shared<std::atomic<bool>>(false);
};

// "01 02" as hex becomes the two bytes 1 and 2. "HEX" is not taken as hex, so the same digits go
// out as the two characters "01". Empty ascii succeeds without writing.
TEST_F(StoredVirtualPort, AnswersItsPathAndWritesToIt) {
  EXPECT_EQ(harness.call("virtual_port_status"),
            shell::Answer({true, std::string("\"") + kPath + "\""}));
  EXPECT_EQ(harness.call("create_virtual_port"),
            failure("Virtual serial ports are only supported on macOS"));

  EXPECT_EQ(send_virtual("01 02", "hex"), null_answer());
  EXPECT_EQ(device.receive(2), "\x01\x02");
  EXPECT_EQ(send_virtual("01", "HEX"), null_answer());
  EXPECT_EQ(device.receive(2), "01");
  EXPECT_EQ(send_virtual("", "ascii"), null_answer());
  EXPECT_EQ(send_virtual("  ", "hex"), failure("No data to send"));
  EXPECT_EQ(send_virtual("0G", "hex"),
            failure("Invalid hex at position 0: invalid digit found in string"));
  // Nothing arrives within 100 ms, so the empty send and the two refused sends wrote no bytes.
  EXPECT_EQ(device.receive(1, std::chrono::milliseconds(100)), "");
}

// 128 KiB that the device has not read keeps the write blocked while it holds the slot and the
// port.
TEST_F(StoredVirtualPort, StatusWaitsForAWriteInProgress) {
  const std::string block(std::size_t{128} * 1024, 'v');
  auto written = harness.start("send_virtual", json{{"data", block}, {"format", "ascii"}});
  // The device does not read yet: the write holds the slot and the port.
  ASSERT_TRUE(eventually([&] { return !port->try_lock().has_value(); }));
  auto status = harness.start("virtual_port_status");
  // Status needs the slot the write holds, so it cannot answer within 200 ms.
  EXPECT_EQ(status.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

  // Draining the device lets the write finish. Only then can status take the slot and answer with
  // the path.
  EXPECT_EQ(device.receive(block.size()).size(), block.size());
  EXPECT_EQ(await_answer(written), null_answer());
  EXPECT_EQ(await_answer(status).body, std::string("\"") + kPath + "\"");
}

TEST_F(StoredVirtualPort, ReportsAFailedWrite) {
  // The port's descriptor now refuses writes with EBADF.
  {
    // The guard is scoped so it is released before send_virtual needs the port's lock.
    auto stream = port->try_lock();
    ASSERT_TRUE(stream.has_value());
    const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(read_only, 0);
    ASSERT_GE(::dup2(read_only, (**stream).native_handle()), 0);
    ::close(read_only);
  }
  EXPECT_EQ(send_virtual("01", "hex"), failure("Write failed: Bad file descriptor (os error 9)"));
  // A failed write leaves the virtual port stored.
  EXPECT_EQ(harness.call("virtual_port_status").body, std::string("\"") + kPath + "\"");
}

// Destroying twice answers null both times. The flag set by EndMark shows that the spawned task
// was aborted rather than left waiting on its hour-long timer.
TEST_F(StoredVirtualPort, DestroyEmptiesTheSlotAndAbortsItsTask) {
  EXPECT_EQ(harness.call("destroy_virtual_port"), null_answer());
  EXPECT_EQ(harness.call("virtual_port_status"), null_answer());
  EXPECT_EQ(send_virtual("01", "hex"), failure("Virtual port not active"));
  EXPECT_EQ(harness.call("destroy_virtual_port"), null_answer());
  EXPECT_TRUE(eventually([&] { return task_ended->load(); }));
}

}  // namespace
}  // namespace tallowick::session::testing
