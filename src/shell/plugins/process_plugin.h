#pragma once
// The process plugin: exit, which ends the application with an exit status,
// and restart, which starts the program anew in place of this process.

#include <string_view>

#include "shell/plugins/plugin.h"

namespace tallowick::shell {

class ProcessPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  Expected<void> setup(const PluginContext& context) override {
    context_ = &context;
    return {};
  }
  bool handle(std::string_view command, Invocation& call) override;

 private:
  const PluginContext* context_ = nullptr;
};

}  // namespace tallowick::shell
