#pragma once
// The texts with which the JSON readers refuse a value: what was found and
// what was expected. The dispatcher uses them too, for its own arguments.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tallowick::core {

// "null", "boolean `true`", "integer `-5`", "floating point `9600.0`",
// "string \"abc\"", "sequence" or "map".
std::string describe_value(const nlohmann::json& value);

// The fewest digits that read back to the same double: plain decimal with a
// decimal point for magnitudes in [1e-5, 1e16) ("9600.0", "0.0"), otherwise
// digits, `e` and the exponent ("1e30", "1.5e-7").
std::string format_float(double value);

// The text in double quotes, with quotes, backslashes and control characters
// escaped; ill-formed UTF-8 shows as U+FFFD.
std::string quote_text(std::string_view text);

std::string invalid_type(const nlohmann::json& found, std::string_view expected);
std::string invalid_value(std::string_view found_description, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string unknown_variant(std::string_view found, std::string_view expected);

}  // namespace tallowick::core
