/*
 * Maps JSON to Parity and FlowControl by exact lookup in fixed name tables. It accepts either a
 * bare name string or an object with a single member whose value is null. from_value dispatches on
 * kind, from_object checks the shape, and from_name compares names. The expected list in failures
 * is built from the same table, so a new row changes both.
 */
#include "main/core/enum_readers.h"

#include <array>
#include <string>
#include <utility>

#include "main/core/json_messages.h"

namespace tallowick::core {
namespace {

using nlohmann::json;

template <typename E, std::size_t N>
using NameTable = std::array<std::pair<std::string_view, E>, N>;

constexpr NameTable<Parity, 3> kParityNames{{
    {"none", Parity::None},
    {"odd", Parity::Odd},
    {"even", Parity::Even},
}};

constexpr NameTable<FlowControl, 3> kFlowControlNames{{
    {"none", FlowControl::None},
    {"hardware", FlowControl::Hardware},
    {"software", FlowControl::Software},
}};

// For kParityNames this gives "one of `none`, `odd`, `even`".
template <typename E, std::size_t N>
std::string expected_names(const NameTable<E, N>& table) {
  std::string out = "one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) {
      out += ", ";
    }
    out += '`';
    out += table[i].first;
    out += '`';
  }
  return out;
}

template <typename E, std::size_t N>
Expected<E> from_name(const NameTable<E, N>& table, std::string_view name) {
  for (const auto& [text, variant] : table) {
    if (text == name) {
      return variant;
    }
  }
  return fail(unknown_variant(name, expected_names(table)));
}

template <typename E, std::size_t N>
Expected<E> from_object(const NameTable<E, N>& table, const json& object) {
  if (!object.is_object()) {
    return fail(invalid_type(object, "map"));
  }
  // Both {} and {"odd":null,"even":null} fail here, before any name is looked at.
  if (object.size() != 1) {
    return fail(invalid_value("map", "map with a single key"));
  }
  const auto member = object.begin();
  // The name is checked before the value, so {"bogus":1} reports the unknown variant rather than
  // the non-null value.
  auto variant = from_name(table, member.key());
  if (!variant) {
    return variant;
  }
  if (!member.value().is_null()) {
    return fail(invalid_type(member.value(), "unit"));
  }
  return variant;
}

template <typename E, std::size_t N>
Expected<E> from_value(const NameTable<E, N>& table, const json& value) {
  if (value.is_string()) {
    return from_name(table, value.get_ref<const std::string&>());
  }
  if (value.is_object()) {
    return from_object(table, value);
  }
  return fail(invalid_type(value, "string or map"));
}

}  // namespace

Expected<Parity> parse_parity(const json& value) {
  return from_value(kParityNames, value);
}

Expected<FlowControl> parse_flow_control(const json& value) {
  return from_value(kFlowControlNames, value);
}

}  // namespace tallowick::core
