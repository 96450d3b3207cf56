#pragma once
// The internal bridge script with this run's token and the origin it
// serves filled in.

#include <string>
#include <string_view>

namespace tallowick::shell {

std::string bridge_script(std::string_view token, std::string_view origin);

// The address pattern of the pages the web view injects the script into:
// the origin's scheme and host. WebKit's patterns hold no port (one with a
// port matches nothing), so the script checks the whole origin itself.
std::string bridge_script_pattern(std::string_view origin);

}  // namespace tallowick::shell
