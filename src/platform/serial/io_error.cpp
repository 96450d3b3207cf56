#include "platform/serial/io_error.h"

#include <poll.h>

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

bool hung_up(int fd) noexcept {
  pollfd p{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (p.revents & POLLHUP) != 0;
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

bool ends_stream(const std::error_code& ec, int fd) noexcept {
  if (ec == asio::error::eof) {
    return true;
  }
  // A tty whose far side has gone (an unplugged adapter, a pseudo-terminal
  // whose other side closed) is hung up, and its reads give zero bytes or
  // fail with EIO. Any other EIO is a fault of the device, its driver or the
  // tty's use, and is reported as the error it is.
  return is_os_error(ec) && ec.value() == EIO && hung_up(fd);
}

}  // namespace tallowick::serial
