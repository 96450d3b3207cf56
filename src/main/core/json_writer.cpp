/*
 * Builds compact JSON text by appending to one output string. `append_json_string` writes a
 * quoted, escaped string, and the two serializers write fixed member keys in a fixed order around
 * it. An absent optional text is written as `null`. Bytes below 0x80 are escaped here. Every byte
 * from 0x80 up goes to the UTF-8 helper, which copies a well-formed character or writes one U+FFFD
 * and reports how far to advance.
 */
#include "main/core/json_writer.h"

#include <optional>

#include "main/core/utf8.h"

namespace tallowick::core {
namespace {

void append_escaped_control(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
  }
}

void append_optional_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_json_string(out, *text);
  } else {
    out += "null";
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(byte));
      } else if (byte < 0x20) {
        append_escaped_control(out, byte);
      } else {
        out.push_back(static_cast<char>(byte));
      }
      ++pos;
      continue;
    }
    // Advances by the length the helper reports, which is at least one byte, so the loop always
    // moves forward.
    pos += append_valid_utf8_char(out, text, pos);
  }
  out.push_back('"');
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string serialize_port_records(std::span<const PortRecord> records) {
  std::string out = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PortRecord& record = records[i];
    // A comma goes only before the second and later objects, so an empty span yields "[]".
    if (i != 0) {
      out.push_back(',');
    }
    out += "{\"port_name\":";
    append_json_string(out, record.port_name);
    out += ",\"port_type\":";
    append_json_string(out, record.port_type);
    out += ",\"manufacturer\":";
    append_optional_string(out, record.manufacturer);
    out += ",\"product\":";
    append_optional_string(out, record.product);
    out += ",\"serial_number\":";
    append_optional_string(out, record.serial_number);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

std::string serialize_disconnect_event(const DisconnectEvent& event) {
  std::string out = "{\"reason\":";
  append_json_string(out, event.reason);
  out.push_back('}');
  return out;
}

}  // namespace tallowick::core
