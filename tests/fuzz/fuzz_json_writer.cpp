// Any bytes as the texts and bytes of the written records: the output is
// always JSON that reads back to the same values (ill-formed UTF-8 as U+FFFD).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.h"
#include "main/core/hex_codec.h"
#include "main/core/json_writer.h"
#include "main/core/utf8.h"

using namespace tallowick::core;
using nlohmann::json;

// Each serializer's output is read back with nlohmann's non-throwing parse, which yields a
// discarded value on bad JSON, so the is_object and is_array checks also catch malformed output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Expected strings go through to_valid_utf8 because ill-formed input bytes come back as U+FFFD.
  const std::string valid = to_valid_utf8(text);
  const std::size_t half = size / 2;

  const json reason = json::parse(serialize_disconnect_event({text}), nullptr, false);
  FUZZ_CHECK(reason.is_object() && reason.size() == 1);
  FUZZ_CHECK(reason.at("reason") == valid);

  // The first record splits the input into halves, one per optional text; the second has an empty
  // name and no optionals, so the null output is checked as well.
  const std::vector<PortRecord> records{
      {text, "USB", text.substr(0, half), std::nullopt, text.substr(half)},
      {"", "Unknown", std::nullopt, std::nullopt, std::nullopt}};
  const json list = json::parse(serialize_port_records(records), nullptr, false);
  FUZZ_CHECK(list.is_array() && list.size() == 2);
  FUZZ_CHECK(list.at(0).at("port_name") == valid);
  FUZZ_CHECK(list.at(0).at("manufacturer") == to_valid_utf8(text.substr(0, half)));
  FUZZ_CHECK(list.at(0).at("product").is_null());
  FUZZ_CHECK(list.at(1).at("serial_number").is_null());

  const std::vector<std::uint8_t> bytes(data, data + size);
  // Scaling the size gives timestamps that grow with the input, so larger integers are
  // round-tripped too.
  SerialDataEvent event{format_hex(bytes), bytes, size * 1'000'003u};
  const json payload = json::parse(serialize_data_event(event), nullptr, false);
  FUZZ_CHECK(payload.is_object() && payload.at("hex") == event.hex);
  FUZZ_CHECK(payload.at("bytes").get<std::vector<std::uint8_t>>() == bytes);
  FUZZ_CHECK(payload.at("timestamp").get<std::uint64_t>() == event.timestamp);
  return 0;
}
