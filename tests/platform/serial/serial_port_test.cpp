// The port layer against a real pseudo-terminal playing the device.

#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "eventually.h"
#include "job_control.h"
#include "open_port.h"
#include "platform/serial/custom_baud.h"
#include "pseudo_terminal.h"

namespace tallowick::serial {
namespace {

using namespace std::chrono_literals;
using test_support::PseudoTerminal;

constexpr auto kAwaitTuple = asio::experimental::as_tuple(asio::use_awaitable);

PortSettings settings_for(const std::string& path) {
  PortSettings settings;
  settings.port_name = path;
  return settings;
}

// Runs one coroutine on `io` to its end; a failed assertion inside is reported
// by gtest, an exception is rethrown here.
void run(asio::io_context& io, asio::awaitable<void> body) {
  std::exception_ptr error;
  bool done = false;
  asio::co_spawn(io, std::move(body), [&](std::exception_ptr e) {
    error = std::move(e);
    done = true;
  });
  io.restart();
  io.run_for(10s);
  ASSERT_TRUE(done) << "coroutine did not finish";
  if (error) {
    std::rethrow_exception(error);
  }
}

// Whether the tty behind a fresh descriptor of `path` is in exclusive mode.
bool exclusive_mode(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return true;  // refused: exclusive for us
  }
  int exclusive = 0;
  ::ioctl(fd, TIOCGEXCL, &exclusive);
  ::close(fd);
  return exclusive != 0;
}

struct LineCase {
  std::uint32_t baud;
  StopBits stop_bits;
  FlowControl flow;
};

class PortSettingsOnPty : public ::testing::TestWithParam<LineCase> {};

TEST_P(PortSettingsOnPty, OpenAppliesRawModeAndLineSettings) {
  const LineCase c = GetParam();
  PseudoTerminal pty;
  asio::io_context io;
  HeldPorts held;
  PortSettings settings = settings_for(pty.path());
  settings.baud_rate = c.baud;
  settings.stop_bits = c.stop_bits;
  settings.flow_control = c.flow;

  auto port = open_port(settings, io.get_executor(), held);
  ASSERT_TRUE(port) << port.error();

  auto baud = read_baud_rate(port->native_handle());
  ASSERT_TRUE(baud) << baud.error();
  EXPECT_EQ(*baud, c.baud);

  termios t{};
  ASSERT_EQ(::tcgetattr(port->native_handle(), &t), 0);
  EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop_bits == StopBits::Two);
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.flow == FlowControl::Hardware);
  EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.flow == FlowControl::Software);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, PortSettingsOnPty,
                         ::testing::Values(LineCase{9600, StopBits::One, FlowControl::None},
                                           LineCase{115200, StopBits::Two, FlowControl::Hardware},
                                           LineCase{250000, StopBits::One, FlowControl::Software},
                                           LineCase{31250, StopBits::Two, FlowControl::None}),
                         [](const auto& info) { return "baud" + std::to_string(info.param.baud); });

TEST(SerialPortOpen, RefusalCarriesTheSystemMessage) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tallowick-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "plain-file";
  std::fclose(std::fopen(file.c_str(), "w"));

  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {"/dev/tallowick-no-such-port", "No such file or directory"},
      {file.string(), "Inappropriate ioctl for device"},
      {dir.string(), "Is a directory"},
      {file.string() + std::string(1, '\0') + "x", "file name contained an unexpected NUL byte"},
  };
  asio::io_context io;
  HeldPorts held;
  for (const auto& c : cases) {
    auto port = open_port(settings_for(c.path), io.get_executor(), held);
    ASSERT_FALSE(port) << c.path;
    EXPECT_EQ(port.error(), c.text) << c.path;
  }
  std::filesystem::remove_all(dir);
}

TEST(SerialPortOpen, OneHolderAtATimeAndFreeAfterRelease) {
  PseudoTerminal pty;
  asio::io_context io;
  HeldPorts held;
  HeldPorts other_program;
  const PortSettings settings = settings_for(pty.path());
  {
    auto first = open_port(settings, io.get_executor(), held);
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(exclusive_mode(pty.path()));

    // Refused within the program, and by the system to every other one, even
    // to root; the refusals leave the holder's hold intact.
    for (HeldPorts* record : {&held, &other_program}) {
      auto second = open_port(settings, io.get_executor(), *record);
      ASSERT_FALSE(second);
      EXPECT_EQ(second.error(), "Device or resource busy");
      EXPECT_TRUE(exclusive_mode(pty.path()));
    }

    // Moving the port moves the hold; the moved-from object releases nothing.
    SerialPort moved = std::move(*first);
    EXPECT_FALSE(open_port(settings, io.get_executor(), other_program));
  }
  // The close ends at once on a pseudo-terminal; an open that comes while it
  // runs waits for it.
  auto again = open_port(settings, io.get_executor(), held);
  EXPECT_TRUE(again) << again.error();
  again = fail("dropped");
  EXPECT_TRUE(test_support::eventually([&] { return !exclusive_mode(pty.path()); }, 5s));
}

// How a driver behaves whose last close waits for output to drain, played by
// a close that waits for the test: the drop returns at once, and the port
// stays held until the close has ended.
TEST(SerialPortClose, RunsOnAThreadOfItsOwnAndHoldsThePortUntilItEnds) {
  PseudoTerminal pty;
  asio::io_context io;
  std::promise<void> drained;
  auto closed = std::make_shared<std::atomic<bool>>(false);
  HeldPorts held([until = drained.get_future().share(), closed](int fd) {
    until.wait();
    ::close(fd);
    *closed = true;
  });
  HeldPorts other_program;
  const PortSettings settings = settings_for(pty.path());
  {
    auto port = open_port(settings, io.get_executor(), held);
    ASSERT_TRUE(port) << port.error();
  }
  EXPECT_FALSE(*closed);

  const auto asked = std::chrono::steady_clock::now();
  auto during = open_port(settings, io.get_executor(), held);
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error(), "Device or resource busy");
  EXPECT_GE(std::chrono::steady_clock::now() - asked, HeldPorts::kCloseGrace);
  during = open_port(settings, io.get_executor(), other_program);
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error(), "Device or resource busy");

  drained.set_value();
  ASSERT_TRUE(test_support::eventually([&] { return closed->load(); }, 5s));
  auto after = open_port(settings, io.get_executor(), held);
  EXPECT_TRUE(after) << after.error();
}

// A system that has no thread to give: the drop still returns at once and
// closes nothing on the caller's thread; the port stays held, as while any
// close runs. Once threads can be had, the next open gets one for the close.
TEST(SerialPortClose, NeverRunsOnTheCallersThreadEvenWithNoThreadToStart) {
  PseudoTerminal pty;
  asio::io_context io;
  auto threads_left = std::make_shared<std::atomic<bool>>(false);
  auto closed_on = std::make_shared<std::promise<std::thread::id>>();
  auto closes = std::make_shared<std::atomic<int>>(0);
  HeldPorts held(
      [closed_on, closes](int fd) {
        ::close(fd);
        if (closes->fetch_add(1) == 0) closed_on->set_value(std::this_thread::get_id());
      },
      [threads_left](std::function<void()> run) {
        if (!*threads_left) {
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        std::thread(std::move(run)).detach();
      });
  const PortSettings settings = settings_for(pty.path());
  auto closed = closed_on->get_future();
  {
    auto port = open_port(settings, io.get_executor(), held);
    ASSERT_TRUE(port) << port.error();
  }
  EXPECT_EQ(closed.wait_for(100ms), std::future_status::timeout);
  auto during = open_port(settings, io.get_executor(), held);
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error(), "Device or resource busy");

  *threads_left = true;
  auto after = open_port(settings, io.get_executor(), held);
  EXPECT_TRUE(after) << after.error();
  ASSERT_EQ(closed.wait_for(5s), std::future_status::ready);
  EXPECT_NE(closed.get(), std::this_thread::get_id());
}

// The program's end waits for its ports: while one is open, and until its
// close, however slow, has returned.
TEST(SerialPortClose, TheProgramsEndWaitsUntilEveryPortHasClosed) {
  PseudoTerminal pty;
  asio::io_context io;
  std::promise<void> drained;
  HeldPorts held([until = drained.get_future().share()](int fd) {
    until.wait();
    ::close(fd);
  });
  auto port = open_port(settings_for(pty.path()), io.get_executor(), held);
  ASSERT_TRUE(port) << port.error();
  auto ended = std::async(std::launch::async, [held]() mutable { held.wait_until_all_closed(); });
  EXPECT_EQ(ended.wait_for(100ms), std::future_status::timeout);  // the port is open
  port = fail("dropped");
  EXPECT_EQ(ended.wait_for(100ms), std::future_status::timeout);  // its close still runs
  drained.set_value();
  ASSERT_EQ(ended.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(exclusive_mode(pty.path()));
}

// With no thread to give, the program's end runs the waiting close itself.
TEST(SerialPortClose, TheProgramsEndRunsTheClosesThatNoThreadTook) {
  PseudoTerminal pty;
  asio::io_context io;
  std::thread::id closed_on;
  HeldPorts held(
      [&closed_on](int fd) {
        ::close(fd);
        closed_on = std::this_thread::get_id();
      },
      [](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      });
  {
    auto port = open_port(settings_for(pty.path()), io.get_executor(), held);
    ASSERT_TRUE(port) << port.error();
  }
  EXPECT_TRUE(exclusive_mode(pty.path()));
  held.wait_until_all_closed();
  EXPECT_EQ(closed_on, std::this_thread::get_id());
  EXPECT_FALSE(exclusive_mode(pty.path()));
}

// A hold that was moved from holds nothing, but its close still closes.
TEST(HeldPortsHold, AMovedFromHoldStillClosesTheDescriptor) {
  auto closed = std::make_shared<std::promise<int>>();
  HeldPorts held([closed](int fd) {
    ::close(fd);
    closed->set_value(fd);
  });
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto hold = held.hold(makedev(1, 3));
  ASSERT_TRUE(hold);
  auto moved = std::move(*hold);
  std::move(*hold).close_later(fd);
  auto done = closed->get_future();
  ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(done.get(), fd);
  EXPECT_FALSE(held.hold(makedev(1, 3)));  // still held by `moved`: refused at once
}

TEST(SerialPortRead, CompletesWithWhatHasArrivedInOrder) {
  PseudoTerminal pty;
  asio::io_context io;
  HeldPorts held;
  auto port = open_port(settings_for(pty.path()), io.get_executor(), held);
  ASSERT_TRUE(port) << port.error();

  std::string burst(1500, '\0');
  for (std::size_t i = 0; i < burst.size(); ++i) {
    burst[i] = static_cast<char>(i * 7);
  }

  run(io, [&]() -> asio::awaitable<void> {
    std::array<char, 1024> buf{};
    pty.send("abc");
    auto [ec, n] = co_await port->async_read_some(asio::buffer(buf), kAwaitTuple);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(std::string(buf.data(), n), "abc");  // not held back to fill the buffer

    pty.send(burst);
    std::string got;
    while (got.size() < burst.size()) {
      auto [ec2, n2] = co_await port->async_read_some(asio::buffer(buf), kAwaitTuple);
      EXPECT_FALSE(ec2) << ec2.message();
      EXPECT_GT(n2, 0u);
      EXPECT_LE(n2, buf.size());
      if (ec2 || n2 == 0) {
        break;
      }
      got.append(buf.data(), n2);
    }
    EXPECT_EQ(got, burst);
  }());
}

// A time limit abandons reads through their cancellation slots. While bytes
// trickle in, reads are cancelled again and again at random moments; every
// byte must still arrive exactly once and in order.
TEST(SerialPortRead, CancelledReadsLoseNoBytes) {
  PseudoTerminal pty;
  asio::io_context io;
  HeldPorts held;
  auto port = open_port(settings_for(pty.path()), io.get_executor(), held);
  ASSERT_TRUE(port) << port.error();

  std::string sent(3000, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) {
    sent[i] = static_cast<char>(i % 251);
  }
  std::thread device([&] {
    for (std::size_t i = 0; i < sent.size(); i += 5) {
      pty.send(std::string_view(sent).substr(i, 5));
      std::this_thread::sleep_for(50us);
    }
  });

  std::string got;
  int cancelled = 0;
  run(io, [&]() -> asio::awaitable<void> {
    // Shared with the timer's handler, which may still be queued at the end.
    auto signal = std::make_shared<asio::cancellation_signal>();
    asio::steady_timer limit(io);
    std::array<char, 16> buf{};
    int round = 0;
    while (got.size() < sent.size() && cancelled < 100000) {
      limit.expires_after(std::chrono::microseconds(round++ % 40));
      limit.async_wait([signal](std::error_code ec) {
        if (!ec) {
          signal->emit(asio::cancellation_type::terminal);
        }
      });
      auto [ec, n] = co_await port->async_read_some(
          asio::buffer(buf), asio::bind_cancellation_slot(signal->slot(), kAwaitTuple));
      limit.cancel();
      if (ec == asio::error::operation_aborted) {
        EXPECT_EQ(n, 0u);
        ++cancelled;
        continue;
      }
      EXPECT_FALSE(ec) << ec.message();
      EXPECT_GT(n, 0u) << "end of stream while the device is there";
      if (ec || n == 0) {
        break;
      }
      got.append(buf.data(), n);
    }
  }());
  device.join();
  EXPECT_EQ(got, sent);
  EXPECT_GT(cancelled, 10) << "the reads were hardly ever cancelled; the test proves little";
}

TEST(SerialPortRead, FarEndClosingEndsTheStream) {
  PseudoTerminal pty;
  asio::io_context io;
  HeldPorts held;
  auto port = open_port(settings_for(pty.path()), io.get_executor(), held);
  ASSERT_TRUE(port) << port.error();

  std::thread device([&] {
    std::this_thread::sleep_for(50ms);  // let the read start waiting
    pty.unplug();
  });
  run(io, [&]() -> asio::awaitable<void> {
    std::array<char, 64> buf{};
    auto [ec, n] = co_await port->async_read_some(asio::buffer(buf), kAwaitTuple);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(n, 0u);
  }());
  device.join();

  std::array<char, 64> buf{};
  const IoResult read = port->try_read_some(asio::buffer(buf));
  EXPECT_FALSE(read.error) << read.error.message();
  EXPECT_EQ(read.bytes, 0u);

  const IoResult write = port->try_write_some(asio::buffer(std::string_view("x")));
  EXPECT_EQ(io_error_text(write.error), "Input/output error (os error 5)");
  run(io, [&]() -> asio::awaitable<void> {
    auto [ec, n] =
        co_await port->async_write_some(asio::buffer(std::string_view("x")), kAwaitTuple);
    EXPECT_EQ(io_error_text(ec), "Input/output error (os error 5)");
    EXPECT_EQ(n, 0u);
  }());
}

// EIO from a tty that is hung up: a pseudo-terminal's master whose slave
// has closed fails every read with EIO, and `poll` reports POLLHUP.
TEST(SerialPortRead, EioOfAHungUpTtyEndsTheStream) {
  asio::io_context io;
  HeldPorts held;
  auto port = open_port(settings_for("/dev/ptmx"), io.get_executor(), held);
  ASSERT_TRUE(port) << port.error();
  const int fd = port->native_handle();
  int number = 0;
  int unlock = 0;
  ASSERT_EQ(::ioctl(fd, TIOCGPTN, &number), 0);
  ASSERT_EQ(::ioctl(fd, TIOCSPTLCK, &unlock), 0);
  const int slave =
      ::open(("/dev/pts/" + std::to_string(number)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  ::close(slave);
  std::array<char, 64> buf{};
  ASSERT_EQ(::read(fd, buf.data(), buf.size()), -1);
  ASSERT_EQ(errno, EIO);

  const IoResult read = port->try_read_some(asio::buffer(buf));
  EXPECT_FALSE(read.error) << read.error.message();
  EXPECT_EQ(read.bytes, 0u);
  run(io, [&]() -> asio::awaitable<void> {
    auto [ec, n] = co_await port->async_read_some(asio::buffer(buf), kAwaitTuple);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(n, 0u);
  }());
}

// EIO from a tty that is still there: the kernel refuses the read to a
// process in a background group of its controlling terminal. Bytes wait in
// the tty, and still every read fails with the error, which is no end of
// the stream.
TEST(SerialPortRead, EioOfATtyThatIsStillThereIsAReadError) {
  PseudoTerminal pty;
  const std::string seen = test_support::in_child_session([&]() -> std::string {
    asio::io_context io;
    HeldPorts held;
    auto port = open_port(settings_for(pty.path()), io.get_executor(), held);
    if (!port) {
      return "open failed: " + port.error();
    }
    if (!test_support::read_from_background(port->native_handle())) {
      return "the tty did not take part";
    }
    pty.send("waiting");
    std::array<char, 64> buf{};
    const IoResult quick = port->try_read_some(asio::buffer(buf));
    std::string text = "try: " + io_error_text(quick.error) + " " + std::to_string(quick.bytes);
    std::error_code ec = asio::error::would_block;
    std::size_t n = 0;
    port->async_read_some(asio::buffer(buf), [&](std::error_code e, std::size_t bytes) {
      ec = e;
      n = bytes;
    });
    io.run_for(5s);
    return text + ", async: " + io_error_text(ec) + " " + std::to_string(n);
  });
  EXPECT_EQ(seen,
            "try: Input/output error (os error 5) 0, async: Input/output error (os error 5) 0");
}

TEST(SerialPortTry, NonBlockingPathsNeverWait) {
  PseudoTerminal pty;
  asio::io_context io;
  HeldPorts held;
  auto port = open_port(settings_for(pty.path()), io.get_executor(), held);
  ASSERT_TRUE(port) << port.error();

  std::array<char, 64> buf{};
  IoResult read = port->try_read_some(asio::buffer(buf));
  EXPECT_EQ(read.error, asio::error::would_block);

  pty.send("hello");
  for (int i = 0; i < 500 && read.error == asio::error::would_block; ++i) {
    std::this_thread::sleep_for(1ms);
    read = port->try_read_some(asio::buffer(buf));
  }
  EXPECT_FALSE(read.error) << read.error.message();
  EXPECT_EQ(std::string(buf.data(), read.bytes), "hello");

  // A device that never reads takes some of what is offered, then nothing.
  const std::string block(std::size_t{64} * 1024, 'z');
  std::size_t accepted = 0;
  IoResult write = port->try_write_some(asio::buffer(block));
  while (!write.error) {
    EXPECT_GT(write.bytes, 0u);
    accepted += write.bytes;
    write = port->try_write_some(asio::buffer(block));
  }
  EXPECT_EQ(write.error, asio::error::would_block);
  EXPECT_GT(accepted, 0u);
  EXPECT_LT(accepted, block.size());

  // An asynchronous write waits until the device reads again.
  std::thread device([&] {
    std::this_thread::sleep_for(20ms);
    pty.receive(accepted + 1, 5s);
  });
  run(io, [&]() -> asio::awaitable<void> {
    auto [ec, n] =
        co_await port->async_write_some(asio::buffer(std::string_view("!")), kAwaitTuple);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(n, 1u);
  }());
  device.join();
}

}  // namespace
}  // namespace tallowick::serial
