/*
 * Parses and prints semantic versions. Parse strips the build part at the first '+', then the
 * pre-release part at the first '-' of what is left, and checks each as dot-separated identifiers.
 * It then reads the three dot-separated numbers. To_string rebuilds the text and leaves out empty
 * parts.
 */
#include "shell/semver.h"

#include <charconv>

namespace tallowick::shell {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated non-empty identifiers of [0-9A-Za-z-].
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    // A substr length of npos takes the rest of the text. In "rc..1" the part between the two dots
    // is empty, so the whole fails.
    const auto part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

Expected<std::uint64_t> number(std::string_view part, std::string_view whole) {
  std::uint64_t value = 0;
  const auto* end = part.data() + part.size();
  const auto [ptr, ec] = std::from_chars(part.data(), end, value);
  // Rejects empty text, non-digits, trailing characters, values over 64 bits and leading zeros:
  // "01" fails but "0" passes.
  if (part.empty() || ec != std::errc{} || ptr != end || (part.size() > 1 && part[0] == '0')) {
    return fail("invalid version \"" + std::string(whole) + "\"");
  }
  return value;
}

}  // namespace

Expected<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!valid_identifiers(v.build)) return fail("invalid version \"" + std::string(text) + "\"");
    core = core.substr(0, plus);
  }
  // Searched only after the build part is cut off, so in "1.0.0-x-y+a-b" pre becomes "x-y" and the
  // build's hyphen is never seen.
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    if (!valid_identifiers(v.pre)) return fail("invalid version \"" + std::string(text) + "\"");
    core = core.substr(0, dash);
  }
  const auto d1 = core.find('.');
  const auto d2 = d1 == std::string_view::npos ? d1 : core.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return fail("invalid version \"" + std::string(text) + "\"");
  auto major = number(core.substr(0, d1), text);
  auto minor = number(core.substr(d1 + 1, d2 - d1 - 1), text);
  auto patch = number(core.substr(d2 + 1), text);
  // All three are parsed first, and the first failure is reported in major, minor, patch order.
  if (!major) return fail(major.error());
  if (!minor) return fail(minor.error());
  if (!patch) return fail(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

}  // namespace tallowick::shell
