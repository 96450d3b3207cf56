/*
 * Reads a SerialConfig from JSON given in object or array form, with failure texts built by
 * json_messages. parse_serial_config takes the config member, and parse_serial_config_value
 * dispatches on the value's kind. Both forms pass each value through read_field, which writes into
 * a default-constructed SerialConfig, so fields that are not given keep whatever it
 * default-constructs to. Integers go through read_unsigned, which checks the range for each width;
 * parity and flow control go to the enum readers.
 */
#include "main/core/config_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "main/core/enum_readers.h"
#include "main/core/json_messages.h"

namespace tallowick::core {
namespace {

using nlohmann::json;

// The expected-type text in shape failures, e.g. "invalid type: null, expected struct
// SerialConfig".
constexpr std::string_view kStructName = "struct SerialConfig";

// Declared order: the array form follows it.
constexpr std::array<std::pair<std::string_view, ConfigField>, 7> kFields{{
    {"port_name", ConfigField::PortName},
    {"baud_rate", ConfigField::BaudRate},
    {"data_bits", ConfigField::DataBits},
    {"stop_bits", ConfigField::StopBits},
    {"parity", ConfigField::Parity},
    {"flow_control", ConfigField::FlowControl},
    {"timeout_ms", ConfigField::TimeoutMs},
}};

// Accepts both JSON integer kinds. Negative values and values above T's max fail as invalid
// values; floats and non-numbers fail as invalid types. For example, 300 read as u8 exceeds 255
// and gives "invalid value: integer `300`, expected u8".
template <typename T>
Expected<T> read_unsigned(const json& value, std::string_view expected) {
  std::uint64_t number = 0;
  if (value.type() == json::value_t::number_unsigned) {
    number = value.get<std::uint64_t>();
  } else if (value.type() == json::value_t::number_integer) {
    const auto signed_number = value.get<std::int64_t>();
    if (signed_number < 0) {
      return fail(invalid_value(describe_value(value), expected));
    }
    number = static_cast<std::uint64_t>(signed_number);
  } else {
    return fail(invalid_type(value, expected));
  }
  if (number > std::numeric_limits<T>::max()) {
    return fail(invalid_value(describe_value(value), expected));
  }
  return static_cast<T>(number);
}

template <typename T>
Expected<void> assign(T& field, Expected<T> read) {
  if (!read) {
    return fail(std::move(read).error());
  }
  field = std::move(*read);
  return {};
}

// A failed read leaves the field unchanged, and both callers stop at the first failure.
Expected<void> read_field(SerialConfig& config, ConfigField field, const json& value) {
  switch (field) {
    case ConfigField::PortName:
      if (!value.is_string()) {
        return fail(invalid_type(value, "a string"));
      }
      config.port_name = value.get<std::string>();
      return {};
    case ConfigField::BaudRate:
      return assign(config.baud_rate, read_unsigned<std::uint32_t>(value, "u32"));
    case ConfigField::DataBits:
      return assign(config.data_bits, read_unsigned<std::uint8_t>(value, "u8"));
    case ConfigField::StopBits:
      return assign(config.stop_bits, read_unsigned<std::uint8_t>(value, "u8"));
    case ConfigField::Parity:
      return assign(config.parity, parse_parity(value));
    case ConfigField::FlowControl:
      return assign(config.flow_control, parse_flow_control(value));
    case ConfigField::TimeoutMs:
      return assign(config.timeout_ms, read_unsigned<std::uint64_t>(value, "u64"));
  }
  // Reached only for a ConfigField value outside the listed enumerators.
  return {};
}

}  // namespace

std::optional<ConfigField> lookup_config_key(std::string_view key) {
  for (const auto& [name, field] : kFields) {
    if (name == key) {
      return field;
    }
  }
  return std::nullopt;
}

Expected<SerialConfig> parse_serial_config_object(const json& object) {
  if (!object.is_object()) {
    return fail(invalid_type(object, kStructName));
  }
  SerialConfig config;
  bool has_port_name = false;
  // The object keeps its members sorted by key, so they are visited in
  // ascending byte order whatever order the page wrote them in.
  for (const auto& [key, value] : object.items()) {
    // Keys that name no field are skipped without error.
    const auto field = lookup_config_key(key);
    if (!field) {
      continue;
    }
    if (auto read = read_field(config, *field, value); !read) {
      return fail(std::move(read).error());
    }
    // Only a port_name that was read successfully counts; a failed read has already returned.
    if (*field == ConfigField::PortName) {
      has_port_name = true;
    }
  }
  // port_name is the one required member in object form.
  if (!has_port_name) {
    return fail(missing_field("port_name"));
  }
  return config;
}

Expected<SerialConfig> parse_serial_config_array(const json& array) {
  if (!array.is_array()) {
    return fail(invalid_type(array, kStructName));
  }
  // An empty array is refused even though trailing fields may be left off, so port_name is always
  // present in array form.
  if (array.empty()) {
    return fail(invalid_length(0, "struct SerialConfig with 7 elements"));
  }
  SerialConfig config;
  // With 9 elements, the first 7 are still read and may fail first; only then does the length
  // check give "invalid length 9, expected fewer elements in array".
  const std::size_t present = std::min(array.size(), kFields.size());
  for (std::size_t i = 0; i < present; ++i) {
    if (auto read = read_field(config, kFields[i].second, array[i]); !read) {
      return fail(std::move(read).error());
    }
  }
  if (array.size() > kFields.size()) {
    return fail(invalid_length(array.size(), "fewer elements in array"));
  }
  return config;
}

Expected<SerialConfig> parse_serial_config_value(const json& value) {
  if (value.is_object()) {
    return parse_serial_config_object(value);
  }
  if (value.is_array()) {
    return parse_serial_config_array(value);
  }
  return fail(invalid_type(value, kStructName));
}

Expected<SerialConfig> parse_serial_config(const json& arguments) {
  if (arguments.is_object()) {
    // Other members of the arguments object are ignored here.
    if (const auto member = arguments.find("config"); member != arguments.end()) {
      return parse_serial_config_value(*member);
    }
  }
  return fail("command connect missing required key config");
}

}  // namespace tallowick::core
