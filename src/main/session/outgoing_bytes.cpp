/*
 * Turns typed text into the bytes to write, either parsed as hex or taken unchanged.
 */
#include "main/session/outgoing_bytes.h"

#include "main/core/hex_codec.h"

namespace tallowick::session {

Expected<std::vector<std::uint8_t>> outgoing_bytes(std::string_view data, std::string_view format) {
  if (format == "hex") {
    return core::parse_hex(data);
  }
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

}  // namespace tallowick::session
