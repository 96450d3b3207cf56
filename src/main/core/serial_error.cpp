/*
 * Turns a `SerialError` into the text shown to the page: a fixed prefix for each kind, followed by
 * the error's own text. NotConnected ignores its text. ProtocolError, and any value outside the
 * listed kinds, ends at the final return.
 */
#include "main/core/serial_error.h"

namespace tallowick::core {

std::string describe_error(const SerialError& error) {
  switch (error.kind) {
    case SerialErrorKind::ConnectionFailed:
      return "Connection failed: " + error.text;
    case SerialErrorKind::Timeout:
      return "Timeout: " + error.text;
    case SerialErrorKind::ReadFailed:
      return "Read failed: " + error.text;
    case SerialErrorKind::WriteFailed:
      return "Write failed: " + error.text;
    case SerialErrorKind::NotConnected:
      return "Not connected";
    case SerialErrorKind::InvalidConfig:
      return "Invalid config: " + error.text;
    case SerialErrorKind::ProtocolError:
      break;
  }
  return "Protocol error: " + error.text;
}

}  // namespace tallowick::core
