#pragma once
// Where a call goes: "plugin:NAME|COMMAND" to a plugin once the command
// authority allowed it, everything else to the program's command handler.
// Every call is answered exactly once; an unknown name answers
// "Command {} not found".

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/command_authority.h"
#include "shell/core/invocation.h"
#include "shell/plugins/plugin.h"

namespace tallowick::shell {

struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};

// The parts of "plugin:NAME|COMMAND"; nothing for a name of another form.
std::optional<PluginCommand> split_plugin_command(std::string_view name);

std::string not_found(std::string_view command);

class CallRouter {
 public:
  CallRouter(const CommandAuthority& authority, const std::vector<std::unique_ptr<Plugin>>& plugins,
             CommandHandler handler)
      : authority_(authority), plugins_(plugins), handler_(std::move(handler)) {}

  // Never throws: a command that throws answers with the failure.
  void route(Invocation call, const CallOrigin& origin) noexcept;

 private:
  void route_plugin(Invocation& call, const CallOrigin& origin);

  const CommandAuthority& authority_;
  const std::vector<std::unique_ptr<Plugin>>& plugins_;
  CommandHandler handler_;
};

}  // namespace tallowick::shell
