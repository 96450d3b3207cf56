/*
 * Decodes UTF-8 into code points, rejecting stray continuation bytes, truncated sequences,
 * overlong forms, surrogates and values above U+10FFFF.
 */
#include "shell/acl/utf8.h"

#include <cstdint>

namespace tallowick::shell::acl {

std::optional<std::u32string> decode_utf8(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count bounds the output size.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
      minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    if (text.size() - i < length) {
      return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return std::nullopt;
      }
      value = (value << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, which is below 0x80 and so is rejected as overlong. F4 90 80 80 gives
    // 0x110000, which is too large.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return std::nullopt;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

}  // namespace tallowick::shell::acl
