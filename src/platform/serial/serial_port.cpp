#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <asio/error.hpp>

#include "platform/serial/custom_baud.h"
#include "platform/serial/termios_config.h"

namespace tallowick::serial {
namespace {

// Owns a descriptor until it is handed on.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::error_code last_os_error() {
  return {errno, asio::error::get_system_category()};
}

Expected<void> apply_settings(int fd, const PortSettings& settings) {
  termios current{};
  if (::tcgetattr(fd, &current) != 0) {
    return fail(os_message(errno));
  }
  const termios wanted = build_termios(settings, current);
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0) {
    return fail(os_message(errno));
  }
  if (!standard_speed(settings.baud_rate)) {
    return set_custom_baud(fd, settings.baud_rate);
  }
  return {};
}

}  // namespace

OpenedPort::OpenedPort(int fd, HeldPorts::Hold hold) : fd_(fd), hold_(std::move(hold)) {}

OpenedPort::OpenedPort(OpenedPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), hold_(std::move(other.hold_)) {}

OpenedPort::~OpenedPort() {
  if (fd_ >= 0) {
    std::move(hold_).close_later(fd_);
  }
}

SerialPort::SerialPort(asio::posix::stream_descriptor stream, HeldPorts::Hold hold)
    : stream_(std::move(stream)), hold_(std::move(hold)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    release();
    stream_ = std::move(other.stream_);
    hold_ = std::move(other.hold_);
  }
  return *this;
}

SerialPort::~SerialPort() {
  release();
}

void SerialPort::release() {
  if (stream_.is_open()) {
    std::move(hold_).close_later(stream_.release());
  }
}

IoResult SerialPort::try_read_some(asio::mutable_buffer buffer) {
  for (;;) {
    const ssize_t n = ::read(stream_.native_handle(), buffer.data(), buffer.size());
    if (n >= 0) {
      return {{}, static_cast<std::size_t>(n)};
    }
    if (errno == EINTR) {
      continue;
    }
    const std::error_code ec = last_os_error();
    if (ends_stream(ec, stream_.native_handle())) {
      return {};
    }
    return {ec, 0};
  }
}

IoResult SerialPort::try_write_some(asio::const_buffer buffer) {
  for (;;) {
    const ssize_t n = ::write(stream_.native_handle(), buffer.data(), buffer.size());
    if (n >= 0) {
      return {{}, static_cast<std::size_t>(n)};
    }
    if (errno == EINTR) {
      continue;
    }
    return {last_os_error(), 0};
  }
}

Expected<OpenedPort> open_device(const PortSettings& settings, HeldPorts& held) {
  const char* name = settings.port_name.c_str();
  // The system would take the name only up to a NUL and open another device.
  if (settings.port_name.find('\0') != std::string::npos) {
    return fail("file name contained an unexpected NUL byte");
  }
  // Held before the open: a port whose close is still running is refused
  // here, instead of the open waiting in the kernel for that close.
  std::optional<HeldPorts::Hold> hold;
  struct stat named {};
  if (::stat(name, &named) == 0 && S_ISCHR(named.st_mode)) {
    hold = held.hold(named.st_rdev);
    if (!hold) {
      return fail(os_message(EBUSY));
    }
  }

  UniqueFd fd(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    return fail(os_message(errno));
  }
  // One holder at a time. TIOCEXCL refuses further opens of the tty, but not
  // to root; the lock on the device refuses everyone. A held lock is reported
  // as the busy device it is, as TIOCEXCL reports it.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    return fail(os_message(error == EWOULDBLOCK ? EBUSY : error));
  }
  if (::ioctl(fd.get(), TIOCEXCL) != 0) {
    return fail(os_message(errno));
  }
  // What counts is the tty that was opened; the name may lead elsewhere by now.
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) {
    const int error = errno;
    ::ioctl(fd.get(), TIOCNXCL);
    return fail(os_message(error));
  }
  if (!hold || hold->device() != opened.st_rdev) {
    hold = held.hold(opened.st_rdev);
    if (!hold) {
      ::ioctl(fd.get(), TIOCNXCL);
      return fail(os_message(EBUSY));
    }
  }

  OpenedPort port(fd.release(), std::move(*hold));
  if (auto applied = apply_settings(port.native_handle(), settings); !applied) {
    return fail(std::move(applied).error());
  }
  return port;
}

Expected<SerialPort> attach_port(OpenedPort opened, const asio::any_io_executor& executor) {
  asio::posix::stream_descriptor stream(executor);
  std::error_code ec;
  stream.assign(opened.fd_, ec);
  if (ec) {
    return fail(ec.message());
  }
  opened.fd_ = -1;
  return SerialPort(std::move(stream), std::move(opened.hold_));
}

}  // namespace tallowick::serial
