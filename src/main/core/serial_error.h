#pragma once
// The error type of the serial service and its text.

#include <string>

namespace tallowick::core {

enum class SerialErrorKind {
  ConnectionFailed,
  Timeout,
  ReadFailed,
  WriteFailed,
  NotConnected,
  InvalidConfig,
  ProtocolError,
};

struct SerialError {
  SerialErrorKind kind = SerialErrorKind::ProtocolError;
  std::string text;  // not shown for NotConnected

  bool operator==(const SerialError&) const = default;
};

// "Connection failed: {}", "Timeout: {}", "Read failed: {}", "Write failed: {}",
// "Not connected", "Invalid config: {}" or "Protocol error: {}".
std::string describe_error(const SerialError& error);

}  // namespace tallowick::core
