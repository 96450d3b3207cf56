/*
 * Parses semantic version text into a SemVer and orders two versions by precedence. parse_semver
 * takes off the build part after the first "+", then the pre-release after the first "-" of what
 * is left, and reads the three numeric core fields from the rest. The helpers in the unnamed
 * namespace check identifiers, split on dots and compare single pre-release identifiers.
 */
#include "shell/updater/semver.h"

#include <algorithm>
#include <charconv>

namespace tallowick::shell::updater {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric field: digits only, no leading zero, fits 64 bits.
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return false;
  // An overflowing value makes from_chars report result_out_of_range, so the field is refused.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && end == s.data() + s.size();
}

// Keeps empty parts: "1..2" gives "1", "", "2", and an empty input gives one empty part, which the
// identifier checks then reject.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto pos = s.find(sep);
    parts.push_back(s.substr(0, pos));
    if (pos == std::string_view::npos) return parts;
    s.remove_prefix(pos + 1);
  }
}

std::weak_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_num = is_digits(a);
  const bool b_num = is_digits(b);
  if (a_num && b_num) {
    // No leading zeros, so the longer number is the larger one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // Numeric identifiers rank below alphanumeric ones, so "rc.1" is lower than "rc.beta".
  if (a_num != b_num) return a_num ? std::weak_ordering::less : std::weak_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::weak_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  // A release outranks any of its pre-releases.
  if (pre_release.empty() != other.pre_release.empty())
    return pre_release.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  const auto n = std::min(pre_release.size(), other.pre_release.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(pre_release[i], other.pre_release[i]); c != 0) return c;
  // When every shared identifier is equal the longer list wins, so "alpha" ranks below "alpha.1".
  return pre_release.size() <=> other.pre_release.size();
}

Expected<SemVer> parse_semver(std::string_view text) {
  const auto invalid = [&] {
    return fail("\"" + std::string(text) + "\" is not a semantic version");
  };
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);

  SemVer version;
  // Splitting at "+" before "-" keeps a dash inside build metadata out of the pre-release:
  // "1.0.0-rc.1+build-5" gives pre-release "rc", "1" and build "build-5".
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    const auto build = rest.substr(plus + 1);
    for (const auto part : split(build, '.'))
      if (!is_identifier(part)) return invalid();
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (const auto part : split(rest.substr(dash + 1), '.')) {
      // Numeric pre-release identifiers may not start with a zero ("01"), while alphanumeric ones
      // such as "0a" may.
      if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part.front() == '0'))
        return invalid();
      version.pre_release.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  const auto core = split(rest, '.');
  if (core.size() != 3 || !parse_number(core[0], version.major) ||
      !parse_number(core[1], version.minor) || !parse_number(core[2], version.patch))
    return invalid();
  return version;
}

}  // namespace tallowick::shell::updater
