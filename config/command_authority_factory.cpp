/*
 * Builds the manifest and resolved permission tables and hands both to AclAuthority::create. An
 * error comes back with a prefix; a success is moved into a heap object returned through the
 * shell's CommandAuthority interface.
 */
#include "config/command_authority_factory.h"

#include "config/permissions/permission_tables.h"
#include "shell/acl/acl_authority.h"

namespace tallowick::config {

Expected<std::unique_ptr<shell::CommandAuthority>> make_command_authority() {
  auto manifests = build_manifest_table();
  auto resolved = build_resolved_table();
  auto authority = shell::acl::AclAuthority::create(std::move(manifests), std::move(resolved));
  if (!authority) return fail("cannot build the command authority: " + authority.error());
  return std::unique_ptr<shell::CommandAuthority>(
      std::make_unique<shell::acl::AclAuthority>(std::move(*authority)));
}

}  // namespace tallowick::config
