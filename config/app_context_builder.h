#pragma once
// Builds the application context handed to the shell at start.

#include "config/page_assets.h"
#include "platform/expected.h"
#include "shell/core/app_context.h"

namespace tallowick::config {

// Straight-line: every value is a constant of the program. Fails only if
// the development server address, the version text or the permission
// patterns do not parse.
Expected<shell::AppContext> build_app_context(PageAssets assets);

}  // namespace tallowick::config
