/*
 * Writes the serial-data JSON by hand. begin_data_event sizes a string for the worst case, fills
 * in the hex text, the decimal list and the text up to the time stamp through raw pointers, then
 * trims the string to what was written. finish_data_event appends the stamp digits and the closing
 * brace. kDecimals is built at compile time, so writing each decimal costs three fixed stores plus
 * a length step. The event overload copies the given hex text as an escaped JSON string instead of
 * deriving it.
 */
#include "main/core/data_event_json.h"

#include <array>
#include <charconv>
#include <string_view>

#include "main/core/json_writer.h"

namespace tallowick::core {
namespace {

// The decimal text of every byte value.
struct ByteDecimals {
  // Unused trailing slots stay '\0', so put_decimals can copy all three characters every time.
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
constexpr std::string_view kHead = R"({"hex":)";
constexpr std::string_view kBytes = R"(,"bytes":[)";
constexpr std::string_view kTimestamp = R"(],"timestamp":)";
// The most a time stamp and the closing brace take.
constexpr std::size_t kTailRoom = 21;

char* put(char* at, std::string_view text) {
  for (const char c : text) {
    *at++ = c;
  }
  return at;
}

// The hex text of the bytes, quotes included: at most 3 per byte and 2.
char* put_hex_string(char* at, std::span<const std::uint8_t> bytes) {
  *at++ = '"';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) {
      *at++ = ' ';
    }
    *at++ = kHexDigits[bytes[i] >> 4];
    *at++ = kHexDigits[bytes[i] & 0x0F];
  }
  *at++ = '"';
  return at;
}

// The bytes as decimals joined by commas: at most 4 per byte.
char* put_decimals(char* at, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) {
      *at++ = ',';
    }
    const auto& digits = kDecimals.digits[bytes[i]];
    // All three characters are written even for short numbers. The surplus is overwritten by the
    // next comma or the following text, or cut by the final resize, which is why 4 characters per
    // byte are budgeted.
    at[0] = digits[0];
    at[1] = digits[1];
    at[2] = digits[2];
    at += kDecimals.length[bytes[i]];
  }
  return at;
}

// Grows `out` by room for `most` characters, lets `write` fill them from the
// old end, and keeps what it wrote.
template <typename Write>
void append_at_most(std::string& out, std::size_t most, Write write) {
  const std::size_t start = out.size();
  // The writer must stay within most characters; the second resize cuts the string back to the
  // pointer it returned.
  out.resize(start + most);
  char* const end = write(out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

std::string begin_data_event(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  // For two bytes the budget is 7 + 6 + 2 + 10 + 8 + 14 = 47. For {0x01, 0xAB}, the text "01 AB"
  // with its quotes takes 7 and "1,171" takes 5, so the trimmed length is 43.
  const std::size_t most = kHead.size() + 3 * n + 2 + kBytes.size() + 4 * n + kTimestamp.size();
  std::string out;
  // Reserving the tail room as well lets finish_data_event append without reallocating.
  out.reserve(most + kTailRoom);
  append_at_most(out, most, [bytes](char* at) {
    at = put(at, kHead);
    at = put_hex_string(at, bytes);
    at = put(at, kBytes);
    at = put_decimals(at, bytes);
    return put(at, kTimestamp);
  });
  return out;
}

void finish_data_event(std::string& json, std::uint64_t timestamp) {
  // Twenty digits hold any uint64 (the largest is 18446744073709551615), so to_chars always fits;
  // the tail room of 21 adds the brace.
  std::array<char, kTailRoom - 1> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), timestamp).ptr;
  json.append(digits.data(), end);
  json.push_back('}');
}

std::string serialize_data_event(std::span<const std::uint8_t> bytes, std::uint64_t timestamp) {
  std::string json = begin_data_event(bytes);
  finish_data_event(json, timestamp);
  return json;
}

std::string serialize_data_event(const SerialDataEvent& event) {
  // The hex text is escaped, so its length is known only after it is written; only the part that
  // follows is budgeted.
  std::string out(kHead);
  append_json_string(out, event.hex);
  const std::size_t n = event.bytes.size();
  out.reserve(out.size() + kBytes.size() + 4 * n + kTimestamp.size() + kTailRoom);
  append_at_most(out, kBytes.size() + 4 * n + kTimestamp.size(), [&event](char* at) {
    at = put(at, kBytes);
    at = put_decimals(at, event.bytes);
    return put(at, kTimestamp);
  });
  finish_data_event(out, event.timestamp);
  return out;
}

}  // namespace tallowick::core
