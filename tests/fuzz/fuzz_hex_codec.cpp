// Any typed text: parse_hex gives half as many bytes as the cleaned text has,
// or the first bad pair at an even offset inside it; what it reads is written
// and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "main/core/hex_codec.h"

using namespace tallowick::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string cleaned = remove_white_space(text);
  auto bytes = parse_hex(text);

  if (bytes) {
    FUZZ_CHECK(cleaned.size() % 2 == 0);
    FUZZ_CHECK(bytes->size() == cleaned.size() / 2);
    auto again = parse_hex(format_hex(*bytes));
    FUZZ_CHECK(again.has_value() && *again == *bytes);
    return 0;
  }

  const std::string& failure = bytes.error();
  if (cleaned.empty()) {
    FUZZ_CHECK(failure == "No data to send");
    return 0;
  }
  constexpr std::string_view kPrefix = "Invalid hex at position ";
  FUZZ_CHECK(failure.starts_with(kPrefix));
  const std::size_t offset = std::stoull(failure.substr(kPrefix.size()));
  FUZZ_CHECK(offset % 2 == 0 && offset < cleaned.size());
  const std::string reason = failure.substr(failure.find(": ") + 2);
  FUZZ_CHECK(reason == "invalid digit found in string" || reason == "odd number of hex digits");
  if (reason == "odd number of hex digits") FUZZ_CHECK(offset + 1 == cleaned.size());
  return 0;
}
