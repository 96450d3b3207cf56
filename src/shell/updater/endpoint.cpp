/*
 * Builds and checks update service addresses. Placeholders in the endpoint template are replaced
 * with this build's target, its architecture and the current version, and only an absolute https
 * address with a host is accepted.
 */
#include "shell/updater/endpoint.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tallowick::shell::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a value that itself contains the placeholder is
  // not replaced again and the loop always ends.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string platform_key() {
  return std::string(kTarget) + "-" + std::string(kArch);
}

bool is_https_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size() || !iequals(url.substr(0, kScheme.size()), kScheme))
    return false;
  const char first = url[kScheme.size()];
  return first != '/' && first != '?' && first != '#';
}

Expected<std::string> build_endpoint(std::string_view endpoint_template,
                                     std::string_view current_version) {
  std::string url(endpoint_template);
  // The value of {{current_version}} is inserted as given, without percent-encoding.
  const std::array<std::pair<std::string_view, std::string_view>, 3> values{{
      {"target", kTarget},
      {"arch", kArch},
      {"current_version", current_version},
  }};
  for (const auto& [name, value] : values) {
    const std::string plain = "{{" + std::string(name) + "}}";
    replace_all(url, plain, value);
    // All four case mixes of the encoded braces are tried, so on an x86_64 build
    // "%7b%7barch%7D%7D" becomes "x86_64".
    for (const std::string_view open : {"%7B%7B", "%7b%7b"})
      for (const std::string_view close : {"%7D%7D", "%7d%7d"})
        replace_all(url, std::string(open) + std::string(name) + std::string(close), value);
  }
  // The check runs after substitution, so the finished address must be https, not only the
  // template.
  if (!is_https_url(url)) return fail("update endpoint is not an https address: " + url);
  return url;
}

}  // namespace tallowick::shell::updater
