#pragma once
// STAND-IN until the session's AppState is wired in: the one managed state
// object, here without its two slots.

namespace tallowick::app {

struct AppState {};

}  // namespace tallowick::app
