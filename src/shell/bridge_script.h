#pragma once
// The internal bridge script with this run's token and the origin it
// serves filled in.

#include <string>
#include <string_view>

namespace tallowick::shell {

std::string bridge_script(std::string_view token, std::string_view origin);

}  // namespace tallowick::shell
