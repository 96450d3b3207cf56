// The resolved grants: exactly the expanded default sets plus `restart`.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/permissions/permission_tables.h"
#include "shell/acl/set_expansion.h"

namespace tallowick::config {
namespace {

using shell::acl::CommandGrant;
using shell::acl::LocalPages;
using shell::acl::ResolvedPermissions;

// 92 core keys, 4 updater keys and restart make 97. The extra copies on emit (+2), emit_to (+1),
// listen (+2) and unlisten (+1) bring the grants to 97 + 6 = 103, each a local-page grant for the
// main window.
TEST(ResolvedTableTest, HoldsNinetySevenKeysAndOneHundredThreeMainWindowGrants) {
  const ResolvedPermissions table = build_resolved_table();
  EXPECT_EQ(table.allowed.size(), 97u);
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  EXPECT_TRUE(table.global_scopes.empty());

  const CommandGrant main_window{LocalPages{}, {"main"}, {}, std::nullopt};
  std::size_t grants = 0;
  for (const auto& [key, list] : table.allowed) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(list.empty());
    for (const CommandGrant& grant : list) {
      EXPECT_EQ(grant, main_window);
    }
    grants += list.size();
  }
  EXPECT_EQ(grants, 103u);
  EXPECT_EQ(table.allowed.at("plugin:event|emit").size(), 3u);
  EXPECT_EQ(table.allowed.at("plugin:event|emit_to").size(), 2u);
  EXPECT_EQ(table.allowed.at("plugin:event|listen").size(), 3u);
  EXPECT_EQ(table.allowed.at("plugin:event|unlisten").size(), 2u);
}

// Only the key sets are compared, so repeated grants don't matter. exit stays out even though the
// process default set lists allow-exit.
TEST(ResolvedTableTest, EqualsTheExpandedDefaultSetsAndRestart) {
  const auto manifests = build_manifest_table();
  std::set<std::string> expected = {"plugin:process|restart"};
  for (const char* set : {"core:default", "updater:default"}) {
    const auto keys = shell::acl::expand_set(manifests, set);
    ASSERT_TRUE(keys.has_value()) << keys.error();
    expected.insert(keys->begin(), keys->end());
  }

  std::set<std::string> granted;
  for (const auto& [key, list] : build_resolved_table().allowed) {
    granted.insert(key);
  }
  EXPECT_EQ(granted, expected);
  EXPECT_FALSE(granted.contains("plugin:process|exit"));
}

}  // namespace
}  // namespace tallowick::config
