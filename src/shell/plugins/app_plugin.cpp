/*
 * Answers the app plugin's four commands with a JSON string and declines any other name, which
 * leaves the not-found answer to the router.
 */
#include "shell/plugins/app_plugin.h"

#include <nlohmann/json.hpp>

namespace tallowick::shell {

std::string_view shell_version() {
  return TALLOWICK_SHELL_VERSION;
}

bool AppPlugin::handle(std::string_view command, Invocation& call) {
  std::string value;
  if (command == "version") {
    value = context_.package_info.version.to_string();
  } else if (command == "name") {
    value = context_.package_info.name;
  } else if (command == "identifier") {
    value = context_.config.identifier;
  } else if (command == "shell_version") {
    value = std::string(shell_version());
  } else {
    return false;
  }
  // Encoding through nlohmann::json quotes and escapes the text, so a name holding quotes still
  // gives valid JSON.
  call.reply.resolve(nlohmann::json(value).dump());
  return true;
}

}  // namespace tallowick::shell
