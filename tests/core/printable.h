#pragma once
// Test-case labels that stay plain ASCII: every byte outside the printable
// range shows as \xNN, so distinct inputs keep distinct test names.

#include <cstdio>
#include <string>
#include <string_view>

namespace tallowick::core {

inline std::string printable(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && byte != '\\') {
      out.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  out += "'";
  return out;
}

}  // namespace tallowick::core
