#include "platform/serial/io_error.h"

#include <cerrno>

#include <gtest/gtest.h>
#include <asio/error.hpp>

namespace tallowick::serial {
namespace {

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

TEST(IoErrorKind, TimeOutsAndEndOfStream) {
  EXPECT_TRUE(is_timeout_kind(IoErrc::timed_out));
  EXPECT_TRUE(is_timeout_kind(asio::error::timed_out));
  EXPECT_FALSE(is_timeout_kind(asio::error::operation_aborted));
  EXPECT_FALSE(is_timeout_kind(IoErrc::write_zero));

  EXPECT_TRUE(ends_stream(asio::error::eof));
  EXPECT_TRUE(ends_stream({EIO, asio::error::get_system_category()}));
  EXPECT_FALSE(ends_stream(asio::error::would_block));
  EXPECT_FALSE(ends_stream({}));
}

}  // namespace
}  // namespace tallowick::serial
