#include "platform/serial/io_error.h"

#include <cerrno>

#include <asio/error.hpp>

namespace tallowick::serial {
namespace {

class IoCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "tallowick.io"; }
  std::string message(int value) const override {
    switch (static_cast<IoErrc>(value)) {
      case IoErrc::write_zero:
        return "write zero";
      case IoErrc::timed_out:
        return "timed out";
    }
    return "other error";
  }
};

// Asio reports system errors through a category of its own; the standard
// library's two categories carry the same numbers.
bool is_os_error(const std::error_code& ec) noexcept {
  const auto& category = ec.category();
  return category == asio::error::get_system_category() || category == std::system_category() ||
         category == std::generic_category();
}

}  // namespace

const std::error_category& io_category() noexcept {
  static const IoCategory category;
  return category;
}

std::error_code make_error_code(IoErrc e) noexcept {
  return {static_cast<int>(e), io_category()};
}

std::string os_message(int error_number) {
  return std::system_category().message(error_number);
}

std::string os_error_text(int error_number) {
  return os_message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

std::string io_error_text(const std::error_code& ec) {
  if (is_os_error(ec)) {
    return os_error_text(ec.value());
  }
  if (ec == asio::error::eof) {
    return "unexpected end of file";
  }
  return ec.message();
}

bool is_timeout_kind(const std::error_code& ec) noexcept {
  return ec == IoErrc::timed_out || (is_os_error(ec) && ec.value() == ETIMEDOUT);
}

bool ends_stream(const std::error_code& ec) noexcept {
  if (ec == asio::error::eof) {
    return true;
  }
  // A tty whose device has vanished is hung up, and reads then give zero
  // bytes. In the moment between the far end closing and the hang-up a
  // read can fail with EIO instead (a pseudo-terminal whose master has just
  // closed does this); that is the same event, so it too ends the stream.
  return is_os_error(ec) && ec.value() == EIO;
}

}  // namespace tallowick::serial
