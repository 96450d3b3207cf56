#pragma once
// Errors of the port's byte stream and their texts for the user.
//
// An operating-system error reads as the system's message followed by
// " (os error N)", e.g. "Input/output error (os error 5)". An error of the
// I/O layer itself reads as its kind in words, e.g. "write zero".

#include <string>
#include <system_error>
#include <type_traits>

namespace tallowick::serial {

// Errors raised by the I/O layer itself rather than by the system.
enum class IoErrc {
  write_zero = 1,  // a write accepted none of the bytes offered
  timed_out,       // an operation ran out of time
};

const std::error_category& io_category() noexcept;
std::error_code make_error_code(IoErrc e) noexcept;

// The text of an I/O error as the user sees it.
std::string io_error_text(const std::error_code& ec);

// The text of a system error number on the byte stream, e.g.
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// The system's message alone, e.g. "No such file or directory": how a port
// that cannot be opened (or set up while opening) is reported.
std::string os_message(int error_number);

// True for errors of the time-out kind: `IoErrc::timed_out` and the system's ETIMEDOUT.
bool is_timeout_kind(const std::error_code& ec) noexcept;

// True when the error of a read from `fd` means that the stream has ended:
// end of file, or EIO while the tty is hung up (its far side is gone, and
// `poll` reports POLLHUP).
bool ends_stream(const std::error_code& ec, int fd) noexcept;

}  // namespace tallowick::serial

template <>
struct std::is_error_code_enum<tallowick::serial::IoErrc> : std::true_type {};
