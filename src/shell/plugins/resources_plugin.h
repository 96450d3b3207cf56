#pragma once
// The built-in resources plugin: close, which lets go of a native object
// that the page holds by resource id.

#include "shell/plugins/plugin.h"
#include "shell/plugins/resource_table.h"

namespace tallowick::shell {

class ResourcesPlugin final : public Plugin {
 public:
  explicit ResourcesPlugin(ResourceTable& resources) : resources_(resources) {}
  std::string_view name() const override { return "resources"; }
  bool handle(std::string_view command, Invocation& call) override;

 private:
  ResourceTable& resources_;
};

}  // namespace tallowick::shell
