#pragma once
// What the application's window may load: it shows its own page and nothing
// else, whatever that page's scripts or links ask for.

#include <string_view>

namespace tallowick::shell {

// True for a page of `local_origin`, for a blob: address of that origin (a
// file the page made, such as a log it hands over as a download) and for a
// frame's inline document ("about:srcdoc"); false for everything else,
// "about:blank" and data: addresses included.
bool may_load_in_window(std::string_view uri, std::string_view local_origin);

}  // namespace tallowick::shell
