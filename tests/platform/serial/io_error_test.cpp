/*
 * Checks how serial I/O error codes are turned into text and sorted into kinds. The cases table
 * pairs each code with the text `io_error_text` must give it. `is_timeout_kind` is tried on
 * timeout and non-timeout codes. `ends_stream` is checked against a real pseudo-terminal slave,
 * before and after its master goes away, so the EIO verdict rests on the tty's state and not on
 * the code alone.
 */
#include "platform/serial/io_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>
#include <asio/error.hpp>

#include "pseudo_terminal.h"

namespace tallowick::serial {
namespace {

// asio's system category, std::system_category and std::errc's generic category all read as
// "message (os error N)"; the IoErrc codes and asio's eof read as bare words with no number.
TEST(IoErrorText, SystemErrorsReadAsMessageAndCode) {
  const struct {
    std::error_code ec;
    const char* text;
  } cases[] = {
      {{EIO, asio::error::get_system_category()}, "Input/output error (os error 5)"},
      {{ENOENT, std::system_category()}, "No such file or directory (os error 2)"},
      {std::make_error_code(std::errc::permission_denied), "Permission denied (os error 13)"},
      {asio::error::operation_aborted, "Operation canceled (os error 125)"},
      {IoErrc::write_zero, "write zero"},
      {IoErrc::timed_out, "timed out"},
      {asio::error::eof, "unexpected end of file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(io_error_text(c.ec), c.text);
  }
  EXPECT_EQ(os_error_text(EBUSY), "Device or resource busy (os error 16)");
  EXPECT_EQ(os_message(EBUSY), "Device or resource busy");
}

// The library's own timed_out and asio's count alike; a cancelled operation is no timeout.
TEST(IoErrorKind, TimeOuts) {
  EXPECT_TRUE(is_timeout_kind(IoErrc::timed_out));
  EXPECT_TRUE(is_timeout_kind(asio::error::timed_out));
  EXPECT_FALSE(is_timeout_kind(asio::error::operation_aborted));
  EXPECT_FALSE(is_timeout_kind(IoErrc::write_zero));
}

// EIO ends the stream only on a tty that is hung up, told by the ttys
// themselves: a pseudo-terminal's slave while its master is open, and after.
TEST(IoErrorKind, EioEndsTheStreamOnlyOnAHungUpTty) {
  const std::error_code eio{EIO, asio::error::get_system_category()};
  test_support::PseudoTerminal pty;
  const int slave = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(slave, 0);

  // While the master is open, EIO is a plain error; eof always ends the stream, and would_block
  // and the empty code never do.
  EXPECT_FALSE(ends_stream(eio, slave));
  EXPECT_FALSE(ends_stream(std::make_error_code(std::errc::io_error), slave));
  EXPECT_TRUE(ends_stream(asio::error::eof, slave));
  EXPECT_FALSE(ends_stream(asio::error::would_block, slave));
  EXPECT_FALSE(ends_stream({}, slave));

  // Once hung up, both EIO codes end the stream, yet ENXIO still does not, so only EIO depends on
  // the tty.
  pty.unplug();
  EXPECT_TRUE(ends_stream(eio, slave));
  EXPECT_TRUE(ends_stream(std::make_error_code(std::errc::io_error), slave));
  EXPECT_FALSE(ends_stream({ENXIO, asio::error::get_system_category()}, slave));
  ::close(slave);
}

}  // namespace
}  // namespace tallowick::serial
