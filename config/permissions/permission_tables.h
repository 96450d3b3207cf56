#pragma once
// The page's permission data, fixed at build time: the permission manifests
// of the shell's plugins and the resolved grants that the shell enforces.

#include "shell/acl/acl_types.h"

namespace tallowick::config {

// The twelve plugin manifests, each with its default set and its pair of
// "allow-"/"deny-" permissions per command.
shell::acl::ManifestTable build_manifest_table();

// The grants of the main window's local page, key by key, with empty denied
// and scope tables.
shell::acl::ResolvedPermissions build_resolved_table();

}  // namespace tallowick::config
