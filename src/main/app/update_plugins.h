#pragma once
// The update plugin and then the process plugin, registered in this order.

#include <memory>

#include "shell/builder.h"
#include "shell/plugins/process_plugin.h"
#include "shell/plugins/updater_plugin.h"

namespace tallowick::app {

inline void register_update_plugins(shell::Builder& builder) {
  // Default options: the endpoints and the public key come from the
  // configuration's "updater" settings.
  builder.plugin(std::make_unique<shell::UpdaterPlugin>());
  builder.plugin(std::make_unique<shell::ProcessPlugin>());
}

}  // namespace tallowick::app
