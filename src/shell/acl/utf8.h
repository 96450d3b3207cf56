#pragma once
// Strict UTF-8 decoding of labels and patterns into code points.

#include <optional>
#include <string>
#include <string_view>

namespace tallowick::shell::acl {

// Nothing when the text is not well-formed UTF-8 (overlong forms, surrogates
// and values past U+10FFFF included).
std::optional<std::u32string> decode_utf8(std::string_view text);

}  // namespace tallowick::shell::acl
