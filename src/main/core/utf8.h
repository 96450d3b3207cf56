#pragma once
// UTF-8 decoding for the text that crosses from the page or the machine.
// Malformed input never throws: callers learn how many bytes an undecodable
// run covers and decide what to do with it.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallowick::core {

struct DecodedChar {
  char32_t code_point = 0;  // meaningful only when `valid`
  std::size_t length = 1;   // bytes consumed, always at least 1
  bool valid = false;
};

// Decodes the character that starts at `pos` (which must be < text.size()).
// An invalid sequence reports the length of its longest well-formed prefix
// (at least one byte), so each ill-formed run maps to one replacement.
DecodedChar decode_utf8(std::string_view text, std::size_t pos);

// Appends the character that starts at `pos` (which must be < text.size()),
// or U+FFFD for an ill-formed run, and returns how many bytes it covered.
std::size_t append_valid_utf8_char(std::string& out, std::string_view text, std::size_t pos);

// The text with every ill-formed run replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tallowick::core
