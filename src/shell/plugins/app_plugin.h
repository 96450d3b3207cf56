#pragma once
// The built-in app plugin: the application's name, version and identifier,
// and the shell's own version.

#include <string>

#include "shell/core/app_context.h"
#include "shell/plugins/plugin.h"

namespace tallowick::shell {

// This shell's own version.
std::string_view shell_version();

class AppPlugin final : public Plugin {
 public:
  explicit AppPlugin(const AppContext& context) : context_(context) {}
  std::string_view name() const override { return "app"; }
  bool handle(std::string_view command, Invocation& call) override;

 private:
  const AppContext& context_;
};

}  // namespace tallowick::shell
