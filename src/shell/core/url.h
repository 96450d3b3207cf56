#pragma once
// Absolute URLs of the form scheme://host[:port][/path]: enough for the
// development server address and for telling where a page came from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace tallowick::shell {

struct Url {
  std::string scheme;  // lower case
  std::string host;    // lower case
  std::optional<std::uint16_t> port;
  std::string path;  // "/" at least; query and fragment are dropped

  static Expected<Url> parse(std::string_view text);
  // scheme://host[:port]
  std::string origin() const;
  std::string to_string() const { return origin() + path; }
};

}  // namespace tallowick::shell
