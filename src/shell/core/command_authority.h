#pragma once
// The shell's check of plugin commands against the permission set.

#include <optional>
#include <string>
#include <string_view>

namespace tallowick::shell {

// Prefix of every plugin command: "plugin:" + plugin + "|" + command. Calls
// without it are the program's own commands.
inline constexpr std::string_view kPluginPrefix = "plugin:";

struct CallOrigin {
  std::string_view window_label;  // label of the calling window, e.g. "main"
  bool local_page = false;        // the calling page came from the app-local origin
};

class CommandAuthority {
 public:
  virtual ~CommandAuthority() = default;
  // Nothing when the call may run; otherwise the refusal text
  // ("Command {} not allowed by ACL").
  virtual std::optional<std::string> check(std::string_view command,
                                           const CallOrigin& origin) const = 0;
};

}  // namespace tallowick::shell
