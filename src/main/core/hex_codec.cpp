/*
 * Converts between bytes and the spaced upper-case hex text shown to the user. Parsing first
 * strips white space by decoding the input with decode_utf8. It then walks the cleaned text two
 * bytes at a time through parse_hex_pair and stops at the first bad pair. Offsets in failure texts
 * therefore count cleaned bytes, not typed ones.
 */
#include "main/core/hex_codec.h"

#include <optional>

#include "main/core/utf8.h"

namespace tallowick::core {
namespace {

constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kOddDigits = "odd number of hex digits";

std::optional<std::uint8_t> hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<std::uint8_t>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<std::uint8_t>(c - 'a' + 10);
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<std::uint8_t>(c - 'A' + 10);
  }
  return std::nullopt;
}

Unexpected<std::string> invalid_at(std::size_t offset, std::string_view reason) {
  return fail("Invalid hex at position " + std::to_string(offset) + ": " + std::string(reason));
}

}  // namespace

std::string format_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  if (bytes.empty()) {
    return text;
  }
  // The size is exact: two digits per byte plus one blank between bytes. The empty case returns
  // earlier because 0 * 3 - 1 would wrap.
  text.reserve(bytes.size() * 3 - 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) {
      text.push_back(' ');
    }
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::string remove_white_space(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    // Bytes that do not decode are kept unchanged, along with every non-space character.
    if (!c.valid || !is_white_space(c.code_point)) {
      cleaned.append(text.substr(pos, c.length));
    }
    pos += c.length;
  }
  return cleaned;
}

Expected<std::uint8_t> parse_hex_pair(std::string_view cleaned, std::size_t offset) {
  if (offset >= cleaned.size()) {
    return invalid_at(offset, kInvalidDigit);
  }
  const char first = cleaned[offset];
  if (offset + 1 == cleaned.size()) {
    // For the cleaned text "ABC", the pair at offset 2 is a lone "C". It is a digit, so the result
    // is "Invalid hex at position 2: odd number of hex digits".
    return invalid_at(offset, hex_digit_value(first) ? kOddDigits : kInvalidDigit);
  }
  const auto low = hex_digit_value(cleaned[offset + 1]);
  if (!low) {
    return invalid_at(offset, kInvalidDigit);
  }
  // A plus sign stands for a zero high digit, so "+7" gives 0x07. The low digit is checked first,
  // so "+z" fails as an invalid digit at the pair's offset.
  if (first == '+') {
    return *low;
  }
  const auto high = hex_digit_value(first);
  if (!high) {
    return invalid_at(offset, kInvalidDigit);
  }
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

Expected<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
  const std::string cleaned = remove_white_space(text);
  if (cleaned.empty()) {
    return fail("No data to send");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(cleaned.size() / 2);
  for (std::size_t offset = 0; offset < cleaned.size(); offset += 2) {
    auto byte = parse_hex_pair(cleaned, offset);
    if (!byte) {
      return fail(std::move(byte).error());
    }
    bytes.push_back(*byte);
  }
  return bytes;
}

}  // namespace tallowick::core
