#pragma once
// Semantic versions ("1.1.1", "2.0.0-rc.1+build.5").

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

  static Expected<SemVer> parse(std::string_view text);
  std::string to_string() const;
  bool operator==(const SemVer&) const = default;
};

}  // namespace tallowick::shell
