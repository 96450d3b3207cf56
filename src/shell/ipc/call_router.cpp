/*
 * Sends each invocation to a plugin, after the command authority's check, or to the program's
 * handler, and turns a missing target or any exception into a rejection, so each call gets an
 * answer.
 */
#include "shell/ipc/call_router.h"

#include <exception>
#include <string>

namespace tallowick::shell {

std::optional<PluginCommand> split_plugin_command(std::string_view name) {
  if (!name.starts_with(kPluginPrefix)) return std::nullopt;
  const auto rest = name.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  // A plugin name and a command are both needed around the first '|': "plugin:app|version" splits
  // into "app" and "version", while "plugin:|x" and "plugin:app|" do not.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return std::nullopt;
  return PluginCommand{rest.substr(0, bar), rest.substr(bar + 1)};
}

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

void CallRouter::route(Invocation call, const CallOrigin& origin) noexcept {
  try {
    if (call.command.starts_with(kPluginPrefix)) {
      route_plugin(call, origin);
    } else if (!handler_ || !handler_(call)) {
      call.reply.reject(not_found(call.command));
    }
  } catch (const std::exception& e) {
    call.reply.reject(std::string("the command failed: ") + e.what());
  } catch (...) {
    call.reply.reject("the command failed");
  }
}

void CallRouter::route_plugin(Invocation& call, const CallOrigin& origin) {
  // The authority sees the whole name before it is split, so a malformed plugin name can be
  // refused rather than reported as not found.
  if (auto refusal = authority_.check(call.command, origin)) {
    call.reply.reject(std::move(*refusal));
    return;
  }
  if (const auto parts = split_plugin_command(call.command)) {
    for (const auto& plugin : plugins_) {
      if (plugin->name() == parts->plugin) {
        // The command name outlives the call's move into a task: copy it.
        const std::string command(parts->command);
        if (plugin->handle(command, call)) return;
        // Only the first plugin with that name is tried; if it declines, the search stops and the
        // call is not found.
        break;
      }
    }
  }
  call.reply.reject(not_found(call.command));
}

}  // namespace tallowick::shell
