#pragma once
// A delivery script read back the way the page's bridge reads it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tallowick::shell::testing {

// The items of `script` as it holds them: [callback, "<value>"] or
// [handler, "<payload>", event, eventId]. The item list must be JSON: nothing
// but numbers and string literals.
inline nlohmann::json delivered_texts(const std::string& script) {
  constexpr std::string_view open = "window.__TALLOWICK__.deliver(";
  constexpr std::string_view close = ");";
  EXPECT_TRUE(script.starts_with(open) && script.ends_with(close)) << script;
  return nlohmann::json::parse(
      script.substr(open.size(), script.size() - open.size() - close.size()));
}

// The same with each value parsed from its JSON text, or kept as that text
// when it is not JSON.
inline nlohmann::json delivered(const std::string& script) {
  auto items = delivered_texts(script);
  for (auto& item : items) {
    auto value = nlohmann::json::parse(item.at(1).get<std::string>(), nullptr, false);
    if (!value.is_discarded()) item[1] = std::move(value);
  }
  return items;
}

}  // namespace tallowick::shell::testing
