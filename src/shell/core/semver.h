#pragma once
// Semantic versions ("1.1.1", "2.0.0-rc.1+build.5") and their precedence.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace tallowick::shell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release part without the '-', empty if none
  std::string build;  // build part without the '+', empty if none

  // MAJOR.MINOR.PATCH[-PRE][+BUILD]: numbers without leading zeros that fit
  // 64 bits, identifiers of [0-9A-Za-z-], numeric pre-release identifiers
  // without leading zeros.
  static Expected<SemVer> parse(std::string_view text);
  std::string to_string() const;

  // Field by field, build part included.
  bool operator==(const SemVer&) const = default;
  // Precedence: the build part does not count, a pre-release ranks below its
  // release, identifiers compare numerically or in ASCII order, and numeric
  // ones rank below alphanumeric ones.
  std::weak_ordering operator<=>(const SemVer& other) const;
};

}  // namespace tallowick::shell
