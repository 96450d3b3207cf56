#pragma once
// Hex text: how bytes are shown to the user and how typed hex becomes bytes.
//
// Written form: two upper-case digits per byte, joined by single blanks.
// Read form: every Unicode white-space character is removed, then the
// remaining UTF-8 bytes are taken in pairs, each pair either two hex digits
// (any case) or a plus sign and one digit. Positions in failure texts are
// byte offsets into that cleaned text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"

namespace tallowick::core {

// "01 AB 00" for {0x01, 0xAB, 0x00}; the empty text for no bytes.
std::string format_hex(std::span<const std::uint8_t> bytes);

// True for the 25 code points with the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without its white space. Bytes that do not decode as UTF-8 are
// kept as they are (they are not white space).
std::string remove_white_space(std::string_view text);

// The bytes of a typed hex text, or "No data to send" when only white space
// was typed, or "Invalid hex at position {}: {}" for the first bad pair.
Expected<std::vector<std::uint8_t>> parse_hex(std::string_view text);

// The byte of the pair at `offset` of an already cleaned text. A lone last
// byte forms no pair and is refused: a hex digit with the reason
// "odd number of hex digits", anything else as an invalid digit.
Expected<std::uint8_t> parse_hex_pair(std::string_view cleaned, std::size_t offset);

}  // namespace tallowick::core
