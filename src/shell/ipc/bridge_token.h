#pragma once
// The per-run secret that the bridge script keeps in its closure: a call
// without it did not come from the application's own page.

#include <string>
#include <string_view>

#include "platform/expected.h"

namespace tallowick::shell {

// 32 random bytes from the kernel, as 64 lower-case hex digits.
Expected<std::string> make_bridge_token();

// Compares in time that does not depend on where the texts differ.
bool token_matches(std::string_view expected, std::string_view given);

}  // namespace tallowick::shell
