#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack.

#include <string>
#include <variant>

#include "config/page_assets.h"
#include "shell/core/app_context.h"

namespace tallowick::app {

struct ThreadNotCreated {
  std::string details;  // "Resource temporarily unavailable (os error 11)"
};
struct ContextFailed {
  std::string details;
};

using ContextOutcome = std::variant<shell::AppContext, ThreadNotCreated, ContextFailed>;

ContextOutcome build_context_on_own_thread(config::PageAssets assets);

}  // namespace tallowick::app
