/*
 * Builds the failure texts of the JSON readers. invalid_type, invalid_value, invalid_length,
 * missing_field and unknown_variant fill fixed sentence shapes, and describe_value names a found
 * value by its JSON kind. Floats are shown through format_float, which takes the shortest
 * round-trip digits from std::to_chars. It writes them plainly from 1e-5 up to 1e16 and in
 * exponent form outside that range. Strings are shown through quote_text, which first makes the
 * text valid UTF-8 and then escapes quotes, backslashes and control characters.
 */
#include "main/core/json_messages.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "main/core/utf8.h"

namespace tallowick::core {
namespace {

using nlohmann::json;

// Shortest round-trip digits of a finite, non-zero magnitude, as the digit
// string (no point) and the decimal exponent of its first digit.
struct Digits {
  std::string digits;
  int exponent = 0;
};

// to_chars without a precision gives the shortest digits that round-trip. For 1234.5 the text
// "1.2345e+03" yields the digits "12345" and the exponent 3.
Digits shortest_digits(double magnitude) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  Digits out;
  for (const char c : text.substr(0, e)) {
    if (c != '.') {
      out.digits.push_back(c);
    }
  }
  const std::string_view exponent = text.substr(e + 1);
  // to_chars always writes a sign after 'e', so the number is parsed from one character past it.
  const bool negative = exponent.front() == '-';
  int value = 0;
  std::from_chars(exponent.data() + 1, exponent.data() + exponent.size(), value);
  out.exponent = negative ? -value : value;
  return out;
}

std::string plain_decimal(const Digits& d) {
  std::string out;
  // Exponent -3 with digits "15" gives "0.0015": -exponent - 1 zeros follow the point.
  if (d.exponent < 0) {
    out = "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
    return out;
  }
  const auto integer_digits = static_cast<std::size_t>(d.exponent) + 1;
  // Digits "12" with exponent 3 give "1200.0", while "12345" with exponent 3 gives "1234.5".
  if (d.digits.size() <= integer_digits) {
    out = d.digits;
    out.append(integer_digits - d.digits.size(), '0');
    out += ".0";
  } else {
    out = d.digits.substr(0, integer_digits);
    out += '.';
    out += d.digits.substr(integer_digits);
  }
  return out;
}

std::string exponent_form(const Digits& d) {
  std::string out = d.digits.substr(0, 1);
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += 'e';
  out += std::to_string(d.exponent);
  return out;
}

}  // namespace

std::string format_float(double value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  // signbit also catches -0.0, so that value prints as "-0.0".
  const std::string sign = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) {
    return sign + "inf";
  }
  if (magnitude == 0.0) {
    return sign + "0.0";
  }
  const Digits digits = shortest_digits(magnitude);
  // 1e-6 falls below the plain range and prints as "1e-6".
  const bool plain = magnitude >= 1e-5 && magnitude < 1e16;
  return sign + (plain ? plain_decimal(digits) : exponent_form(digits));
}

std::string quote_text(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  std::string out = "\"";
  for (std::size_t pos = 0; pos < valid.size();) {
    const DecodedChar c = decode_utf8(valid, pos);
    const char32_t cp = c.code_point;
    if (cp == '"') {
      out += "\\\"";
    } else if (cp == '\\') {
      out += "\\\\";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(cp));
      out += escape;
    } else {
      out.append(valid, pos, c.length);
    }
    pos += c.length;
  }
  out += '"';
  return out;
}

std::string describe_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case json::value_t::string:
      return "string " + quote_text(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
    // A discarded value leaves the switch and gets the fallback text.
    case json::value_t::discarded:
      break;
  }
  return "unknown value";
}

std::string invalid_type(const json& found, std::string_view expected) {
  return "invalid type: " + describe_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found_description, std::string_view expected) {
  return "invalid value: " + std::string(found_description) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}

std::string unknown_variant(std::string_view found, std::string_view expected) {
  // The found name is made valid UTF-8 before it is put in backticks.
  return "unknown variant `" + to_valid_utf8(found) + "`, expected " + std::string(expected);
}

}  // namespace tallowick::core
