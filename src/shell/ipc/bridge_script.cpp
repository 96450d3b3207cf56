/*
 * Builds the bridge script by filling two placeholders in a compiled-in template, and derives the
 * address pattern for injecting it.
 */
#include "shell/ipc/bridge_script.h"

#include <nlohmann/json.hpp>

#include "shell/core/url.h"

namespace tallowick::shell {
namespace {

constexpr std::string_view kTemplate =
#include "shell/ipc/bridge_script.inc"
    ;

// Only the first occurrence is replaced; a placeholder that is absent leaves the text unchanged.
void replace(std::string& text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view token, std::string_view origin) {
  std::string script(kTemplate);
  // The placeholders include their quotes and give way to JSON-encoded strings, so a token or
  // origin holding quotes or backslashes stays one literal.
  replace(script, "\"@TOKEN@\"", nlohmann::json(token).dump());
  replace(script, "\"@ORIGIN@\"", nlohmann::json(origin).dump());
  return script;
}

std::string bridge_script_pattern(std::string_view origin) {
  const auto url = Url::parse(origin);
  return (url ? url->scheme + "://" + url->host : std::string(origin)) + "/*";
}

}  // namespace tallowick::shell
