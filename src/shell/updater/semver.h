#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRE][+BUILD]) and their precedence.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"

namespace tallowick::shell::updater {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, empty for a release
  std::string build;                     // ignored by precedence

  // Precedence: build metadata does not count, a pre-release ranks below its
  // release, identifiers compare numerically or in ASCII order.
  std::weak_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

// Parses a version; one leading "v" is allowed ("v1.2.3").
Expected<SemVer> parse_semver(std::string_view text);

}  // namespace tallowick::shell::updater
