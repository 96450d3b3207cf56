/*
 * Parses absolute URLs into a lower-cased scheme and host, an optional port and a path, and
 * rebuilds the origin from them.
 */
#include "shell/core/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tallowick::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool valid_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::ranges::all_of(
      s, [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

Expected<Url> Url::parse(std::string_view text) {
  const auto bad = [&] { return fail("invalid absolute URL \"" + std::string(text) + "\""); };
  const auto sep = text.find("://");
  // The scheme must start with a letter and hold only letters, digits, '+', '-' or '.'.
  if (sep == std::string_view::npos || !valid_scheme(text.substr(0, sep))) return bad();
  Url url;
  url.scheme = lower(text.substr(0, sep));
  auto rest = text.substr(sep + 3);
  // The authority ends at the first '/', '?' or '#'.
  const auto end_of_authority = rest.find_first_of("/?#");
  auto authority = rest.substr(0, end_of_authority);
  rest = end_of_authority == std::string_view::npos ? std::string_view{}
                                                    : rest.substr(end_of_authority);
  if (authority.find('@') != std::string_view::npos) return bad();
  // An authority containing ']' is not split at a colon, so a bracketed IPv6 host keeps its
  // colons.
  if (const auto colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    const auto digits = authority.substr(colon + 1);
    std::uint16_t port = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, port);
    // The port must be all digits and fit 16 bits: "host:" and "host:70000" both fail.
    if (digits.empty() || ec != std::errc{} || ptr != end) return bad();
    url.port = port;
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return bad();
  url.host = lower(authority);
  const auto path_end = rest.find_first_of("?#");
  url.path = std::string(rest.substr(0, path_end));
  if (url.path.empty()) url.path = "/";
  return url;
}

std::string Url::origin() const {
  std::string s = scheme + "://" + host;
  if (port) s += ":" + std::to_string(*port);
  return s;
}

}  // namespace tallowick::shell
