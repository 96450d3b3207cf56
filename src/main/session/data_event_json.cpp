/*
 * Builds the serial-data JSON in two calls: the first writes the hex and decimal lists into a
 * buffer sized for the worst case, trims it to what was written and keeps room for the second
 * call, which appends the time stamp and brace.
 */
#include "main/session/data_event_json.h"

#include <array>
#include <charconv>
#include <string_view>

namespace tallowick::session {
namespace {

// The decimal text of every byte value.
struct ByteDecimals {
  std::array<std::array<char, 3>, 256> digits{};
  std::array<std::uint8_t, 256> length{};

  constexpr ByteDecimals() {
    for (unsigned value = 0; value < 256; ++value) {
      if (value >= 100) {
        digits[value] = {static_cast<char>('0' + value / 100),
                         static_cast<char>('0' + value / 10 % 10),
                         static_cast<char>('0' + value % 10)};
        length[value] = 3;
      } else if (value >= 10) {
        digits[value] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10),
                         '\0'};
        length[value] = 2;
      } else {
        digits[value] = {static_cast<char>('0' + value), '\0', '\0'};
        length[value] = 1;
      }
    }
  }
};

constexpr ByteDecimals kDecimals;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kHead = R"({"hex":")";
constexpr std::string_view kBytes = R"(","bytes":[)";
constexpr std::string_view kTimestamp = R"(],"timestamp":)";

}  // namespace

std::string begin_data_event_json(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  // Hex: 3 per byte less one blank; decimals: at most 3 digits and a comma;
  // a time stamp of at most 20 digits and the brace.
  const std::size_t most = kHead.size() + 3 * n + kBytes.size() + 4 * n + kTimestamp.size();
  std::string out;
  // The extra 21 is what end_data_event_json appends, so its append needs no reallocation.
  out.reserve(most + 21);
  // Sized for the worst case and trimmed at the end; for example, bytes 0A FF give hex text of 5
  // of the 6 allowed chars, and decimals "10,255" of 6 of the 8 allowed.
  out.resize(most);
  char* at = out.data();
  const auto put = [&at](std::string_view text) {
    for (const char c : text) {
      *at++ = c;
    }
  };

  put(kHead);
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) {
      *at++ = ' ';
    }
    *at++ = kHexDigits[bytes[i] >> 4];
    *at++ = kHexDigits[bytes[i] & 0x0F];
  }
  put(kBytes);
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) {
      *at++ = ',';
    }
    const auto& digits = kDecimals.digits[bytes[i]];
    // All three chars are copied, but the pointer moves only by the value's true length, so the
    // spare chars are overwritten by the next write; the room of 4 per byte keeps them inside the
    // buffer.
    at[0] = digits[0];
    at[1] = digits[1];
    at[2] = digits[2];
    at += kDecimals.length[bytes[i]];
  }
  put(kTimestamp);
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

void end_data_event_json(std::string& json, std::uint64_t timestamp) {
  std::array<char, 20> digits{};
  // Twenty chars hold any 64-bit value, so the conversion cannot run out of room.
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), timestamp).ptr;
  json.append(digits.data(), end);
  json.push_back('}');
}

}  // namespace tallowick::session
