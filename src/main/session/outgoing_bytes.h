#pragma once
// The bytes that a send writes for the text the user typed.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/expected.h"

namespace tallowick::session {

// With `format` exactly "hex" (compared byte for byte), the bytes of the hex
// text, or the hex reader's failure text. With any other format, the
// text's own UTF-8 bytes, unchanged; an empty text gives no bytes.
Expected<std::vector<std::uint8_t>> outgoing_bytes(std::string_view data, std::string_view format);

}  // namespace tallowick::session
