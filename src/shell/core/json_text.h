#pragma once
// JSON text for the page.

#include <string>

#include <nlohmann/json.hpp>

namespace tallowick::shell {

// Compact JSON text of `value`. Ill-formed UTF-8 in its strings becomes
// U+FFFD rather than an exception: what reaches the page is always JSON.
inline std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tallowick::shell
