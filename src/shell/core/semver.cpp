/*
 * Parses semantic versions, prints them back and orders them by precedence. parse takes off the
 * build part at the first '+', then the pre-release at the first '-', and then reads exactly three
 * numbers. The helpers in the anonymous namespace check each dot-separated part, and
 * compare_identifier orders pre-release parts one pair at a time for operator<=>.
 */
#include "shell/core/semver.h"

#include <algorithm>
#include <charconv>

namespace tallowick::shell {
namespace {

// An empty part is not digits, so "1..2" fails.
bool is_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool has_leading_zero(std::string_view digits) {
  return digits.size() > 1 && digits[0] == '0';
}

// Calls `each` with every dot-separated part of `s`; stops at the first false.
template <typename F>
bool every_part(std::string_view s, F each) {
  // A trailing dot or an empty string yields an empty last part, which every check used here
  // rejects: "1.2.3." fails.
  for (;;) {
    const auto dot = s.find('.');
    if (!each(s.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    s.remove_prefix(dot + 1);
  }
}

// A numeric field: digits only, no leading zero, fits 64 bits.
bool parse_number(std::string_view s, std::uint64_t& out) {
  if (!is_digits(s) || has_leading_zero(s)) return false;
  // Digits past 2^64−1, such as "18446744073709551616", give an out-of-range error, so the field
  // fails.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && end == s.data() + s.size();
}

std::weak_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_num = is_digits(a);
  const bool b_num = is_digits(b);
  if (a_num && b_num) {
    // No leading zeros, so the longer number is the larger one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric part ranks below an alphanumeric one: "1" < "alpha". Otherwise the order is ASCII,
  // so "Beta" < "alpha".
  if (a_num != b_num) return a_num ? std::weak_ordering::less : std::weak_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Expected<SemVer> SemVer::parse(std::string_view text) {
  const auto invalid = [&] { return fail("invalid version \"" + std::string(text) + "\""); };
  SemVer v;
  std::string_view core = text;
  // The build part is split off first, so a '-' inside it ("1.0.0+x-y") is not taken for a
  // pre-release.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!every_part(v.build, is_identifier)) return invalid();
    core = core.substr(0, plus);
  }
  // Only the first '-' separates; later hyphens belong to the pre-release: "1.0.0-rc-1" gives pre
  // "rc-1".
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    const auto valid_pre = [](std::string_view part) {
      return is_identifier(part) && !(is_digits(part) && has_leading_zero(part));
    };
    if (!every_part(v.pre, valid_pre)) return invalid();
    core = core.substr(0, dash);
  }
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  std::size_t index = 0;
  const bool numbers_ok = every_part(core, [&](std::string_view part) {
    return index < 3 && parse_number(part, *fields[index++]);
  });
  // The index < 3 test rejects a fourth number, and index != 3 rejects too few: "1.2" stops with
  // index 2.
  if (!numbers_ok || index != 3) return invalid();
  return v;
}

std::string SemVer::to_string() const {
  // Parsed numbers have no leading zeros, so a parsed version prints back as the same text.
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

std::weak_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major <=> other.major; std::is_neq(c)) return c;
  if (auto c = minor <=> other.minor; std::is_neq(c)) return c;
  if (auto c = patch <=> other.patch; std::is_neq(c)) return c;
  // A release outranks any of its pre-releases.
  if (pre.empty() || other.pre.empty()) {
    if (pre.empty() == other.pre.empty()) return std::weak_ordering::equivalent;
    return pre.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  }
  std::string_view a = pre;
  std::string_view b = other.pre;
  for (;;) {
    const auto a_dot = a.find('.');
    const auto b_dot = b.find('.');
    if (auto c = compare_identifier(a.substr(0, a_dot), b.substr(0, b_dot)); std::is_neq(c))
      return c;
    const bool a_more = a_dot != std::string_view::npos;
    const bool b_more = b_dot != std::string_view::npos;
    // A longer list of otherwise equal identifiers ranks higher.
    if (!a_more || !b_more) return a_more <=> b_more;
    a.remove_prefix(a_dot + 1);
    b.remove_prefix(b_dot + 1);
  }
}

}  // namespace tallowick::shell
