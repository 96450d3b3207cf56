#pragma once
// The shell's command authority: decides each plugin command that a page
// calls from the resolved permission table.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/expected.h"
#include "shell/acl/acl_types.h"
#include "shell/acl/glob_pattern.h"
#include "shell/core/command_authority.h"

namespace tallowick::shell::acl {

// Name of the shell's internal command by which a page fetches the data of a
// channel message; it is exempt from the check.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel__|fetch";

class AclAuthority final : public CommandAuthority {
 public:
  // Compiles every window and web-view pattern of the allowed and denied
  // tables once; fails only if a pattern does not compile.
  static Expected<AclAuthority> create(ManifestTable manifests, ResolvedPermissions resolved);

  // Nothing when the call may run, else "Command <name> not allowed by ACL".
  // Order: the channel fetch and the program's own commands (no "plugin:"
  // prefix) pass unchecked; a matching denial refuses; a matching grant
  // admits; anything else is refused.
  std::optional<std::string> check(std::string_view command,
                                   const CallOrigin& origin) const override;

  const ManifestTable& manifests() const { return manifests_; }
  const ResolvedPermissions& permissions() const { return resolved_; }

 private:
  struct CompiledGrant {
    GrantOrigin origin;
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
  };
  using CompiledTable = std::map<std::string, std::vector<CompiledGrant>, std::less<>>;

  AclAuthority(ManifestTable manifests, ResolvedPermissions resolved, CompiledTable allowed,
               CompiledTable denied);
  static Expected<CompiledTable> compile(const GrantTable& table);
  static bool any_grant_matches(const CompiledTable& table, std::string_view command,
                                const CallOrigin& origin, bool denial);

  ManifestTable manifests_;  // held beside the grants, not consulted
  ResolvedPermissions resolved_;
  CompiledTable allowed_;
  CompiledTable denied_;
};

}  // namespace tallowick::shell::acl
