// Any JSON value as `config` (and any bytes as a string value): the readers
// answer with a config or a message, never throw, and every message is valid
// UTF-8 that can be sent to the page as it stands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.h"
#include "main/core/config_reader.h"
#include "main/core/enum_readers.h"
#include "main/core/json_writer.h"
#include "main/core/port_settings_builder.h"
#include "main/core/utf8.h"

using namespace tallowick::core;
using nlohmann::json;

namespace {

void check_message(const std::string& message) {
  FUZZ_CHECK(!message.empty());
  FUZZ_CHECK(to_valid_utf8(message) == message);
  const json back = json::parse(json_string(message), nullptr, false);
  FUZZ_CHECK(back.is_string() && back.get<std::string>() == message);
}

template <typename T>
void check_answer(const tallowick::Expected<T>& answer) {
  if (!answer) check_message(answer.error());
}

void read_all(const json& value) {
  const auto config = parse_serial_config(json{{"config", value}});
  check_answer(config);
  const auto direct = parse_serial_config_value(value);
  FUZZ_CHECK(config.has_value() == direct.has_value());
  if (config) {
    FUZZ_CHECK(*config == *direct);
    check_answer(build_port_settings(*config));
  } else {
    FUZZ_CHECK(config.error() == direct.error());
  }
  check_answer(parse_parity(value));
  check_answer(parse_flow_control(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json value = json::parse(text, nullptr, false);
  if (!value.is_discarded()) read_all(value);
  // The raw bytes as texts the parser would never let through.
  read_all(json(std::string(text)));
  read_all(json{{std::string(text), nullptr}});
  read_all(json{{"port_name", std::string(text)}, {"parity", std::string(text)}});
  return 0;
}
