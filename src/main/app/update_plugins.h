#pragma once
// The update plugin and then the process plugin, registered in this order.

#include "shell/builder.h"

namespace tallowick::app {

inline void register_update_plugins(shell::Builder& builder) {
  // Their place in the start-up order; they join here once they exist:
  //   builder.plugin(std::make_unique<updater::UpdaterPlugin>());
  //   builder.plugin(std::make_unique<process::ProcessPlugin>());
  (void)builder;
}

}  // namespace tallowick::app
