// The permission manifests: counts, the pair rule, default sets, expansion.

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/permissions/permission_tables.h"
#include "shell/acl/set_expansion.h"

namespace tallowick::config {
namespace {

using shell::acl::expand_set;
using shell::acl::ManifestTable;
using shell::acl::Permission;
using shell::acl::PermissionManifest;
using shell::acl::PermissionSet;

// A fresh table is built for each test. manifest() uses at(), so an unknown name throws, and
// in_default_set dereferences default_set, so it needs a manifest that has one.
class ManifestTableTest : public ::testing::Test {
 protected:
  const ManifestTable table_ = build_manifest_table();

  const PermissionManifest& manifest(const std::string& name) const { return table_.at(name); }
  bool in_default_set(const std::string& name, const std::string& id) const {
    const auto& members = manifest(name).default_set->members;
    return std::find(members.begin(), members.end(), id) != members.end();
  }
};

// Turns a command name into its identifier form, for example set_icon into set-icon.
std::string dashed(std::string command) {
  std::replace(command.begin(), command.end(), '_', '-');
  return command;
}

// The permission counts add up to 0+30+8+10+44+16+2+24+36+156+4+8 = 338. Core has nine default
// members, one per built-in default set, and no permissions of its own.
TEST_F(ManifestTableTest, HoldsTwelveManifestsWithTheirCounts) {
  struct Counts {
    std::size_t permissions;
    std::size_t default_members;
  };
  const std::map<std::string, Counts> expected = {
      {"core", {0, 9}},           {"core:app", {30, 8}},   {"core:event", {8, 4}},
      {"core:image", {10, 5}},    {"core:menu", {44, 22}}, {"core:path", {16, 8}},
      {"core:resources", {2, 1}}, {"core:tray", {24, 12}}, {"core:webview", {36, 4}},
      {"core:window", {156, 28}}, {"process", {4, 2}},     {"updater", {8, 4}},
  };
  ASSERT_EQ(table_.size(), expected.size());
  std::size_t permissions = 0;
  for (const auto& [name, counts] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(table_.contains(name));
    EXPECT_EQ(manifest(name).permissions.size(), counts.permissions);
    ASSERT_TRUE(manifest(name).default_set.has_value());
    EXPECT_EQ(manifest(name).default_set->members.size(), counts.default_members);
    permissions += manifest(name).permissions.size();
  }
  EXPECT_EQ(permissions, 338u);
}

// Every identifier is "allow-" or "deny-" plus the dashed command, with exactly one command on the
// matching side and none on the other. Each allow has a deny partner, so the 338 permissions make
// 169 pairs.
TEST_F(ManifestTableTest, EveryPermissionIsOneHalfOfACommandPair) {
  // A command name is lowercase words joined by single underscores.
  const std::regex command_name("[a-z]+(_[a-z]+)*");
  std::size_t commands = 0;
  for (const auto& [name, m] : table_) {
    for (const auto& [id, permission] : m.permissions) {
      SCOPED_TRACE(id);
      SCOPED_TRACE(name);
      EXPECT_EQ(permission.identifier, id);
      EXPECT_FALSE(permission.description || permission.allow_scope || permission.deny_scope ||
                   permission.platforms || permission.permission_version);
      const bool allows = id.starts_with("allow-");
      ASSERT_TRUE(allows || id.starts_with("deny-"));
      const auto& named = allows ? permission.allow_commands : permission.deny_commands;
      const auto& other = allows ? permission.deny_commands : permission.allow_commands;
      ASSERT_EQ(named.size(), 1u);
      EXPECT_TRUE(other.empty());
      const std::string& command = named.front();
      EXPECT_TRUE(std::regex_match(command, command_name));
      EXPECT_EQ(id, (allows ? "allow-" : "deny-") + dashed(command));
      if (allows) {
        ++commands;
        const auto partner = m.permissions.find("deny-" + dashed(command));
        ASSERT_NE(partner, m.permissions.end());
        EXPECT_EQ(partner->second.deny_commands, std::vector<std::string>{command});
      }
    }
  }
  EXPECT_EQ(commands, 169u);
}

// Every default set is named "default", has an empty description and no repeated member. Core is
// skipped in the member check because it lists other manifests' sets rather than its own
// permissions.
TEST_F(ManifestTableTest, DefaultSetsListOnlyTheirOwnAllowPermissionsOnce) {
  for (const auto& [name, m] : table_) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(m.sets.empty());
    EXPECT_FALSE(m.scope_schema.has_value());
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    const auto& members = m.default_set->members;
    EXPECT_EQ(std::set<std::string>(members.begin(), members.end()).size(), members.size());
    if (name == "core") {
      continue;
    }
    for (const std::string& member : members) {
      EXPECT_TRUE(member.starts_with("allow-")) << member;
      EXPECT_TRUE(m.permissions.contains(member)) << member;
    }
  }
}

// Cutting at the last colon gives the owning manifest, for example "core:path:default" becomes
// "core:path".
TEST_F(ManifestTableTest, CoreGroupsTheBuiltinDefaultSetsInStoredOrder) {
  const PermissionManifest& core = manifest("core");
  EXPECT_TRUE(core.permissions.empty());
  const std::vector<std::string> expected = {
      "core:path:default",      "core:event:default", "core:window:default",
      "core:webview:default",   "core:app:default",   "core:image:default",
      "core:resources:default", "core:menu:default",  "core:tray:default"};
  EXPECT_EQ(core.default_set->members, expected);
  for (const std::string& member : expected) {
    EXPECT_TRUE(table_.contains(member.substr(0, member.rfind(':')))) << member;
  }
}

// core:resources must equal this literal manifest field for field. The tray and updater checks
// confirm that long names keep the underscore-to-dash rule.
TEST_F(ManifestTableTest, SingleRecordsAreExact) {
  PermissionManifest resources;
  resources.default_set = PermissionSet{"default", "", {"allow-close"}};
  Permission allow;
  allow.identifier = "allow-close";
  allow.allow_commands = {"close"};
  Permission deny;
  deny.identifier = "deny-close";
  deny.deny_commands = {"close"};
  resources.permissions = {{"allow-close", allow}, {"deny-close", deny}};
  EXPECT_EQ(manifest("core:resources"), resources);

  const auto& tray = manifest("core:tray").permissions;
  EXPECT_EQ(tray.at("allow-set-show-menu-on-left-click").allow_commands,
            std::vector<std::string>{"set_show_menu_on_left_click"});
  EXPECT_TRUE(tray.at("deny-set-show-menu-on-left-click").allow_commands.empty());
  EXPECT_TRUE(tray.contains("deny-set-icon-with-as-template"));

  EXPECT_EQ(manifest("updater").default_set->members,
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  EXPECT_EQ(manifest("updater").permissions.at("deny-download-and-install").deny_commands,
            std::vector<std::string>{"download_and_install"});
  EXPECT_EQ(manifest("process").default_set->members,
            (std::vector<std::string>{"allow-exit", "allow-restart"}));
}

// All 36 window setters stay out of the window default set, while the internal toggle-maximize
// stays in.
TEST_F(ManifestTableTest, CommandsLeftOutOfTheDefaultSetsStayOut) {
  for (const char* id : {"allow-create-webview", "allow-print", "allow-webview-close"}) {
    EXPECT_TRUE(manifest("core:webview").permissions.contains(id));
    EXPECT_FALSE(in_default_set("core:webview", id)) << id;
  }
  for (const char* id : {"allow-app-hide", "allow-set-app-theme"}) {
    EXPECT_FALSE(in_default_set("core:app", id)) << id;
  }
  EXPECT_TRUE(in_default_set("core:window", "allow-internal-toggle-maximize"));
  std::size_t window_setters = 0;
  for (const auto& [id, permission] : manifest("core:window").permissions) {
    const bool left_out = id.starts_with("allow-set-") || id == "allow-toggle-maximize" ||
                          id == "allow-start-dragging";
    if (left_out) {
      EXPECT_FALSE(in_default_set("core:window", id)) << id;
    }
    if (id.starts_with("allow-set-")) {
      ++window_setters;
    }
  }
  EXPECT_EQ(window_setters, 36u);
}

// The nine core defaults expand to 8+4+5+22+8+1+12+4+28 = 92 distinct keys. That is each
// manifest's default member count, so no key is produced twice.
TEST_F(ManifestTableTest, CoreDefaultExpandsToTheBuiltinCommandsOnce) {
  const auto keys = expand_set(table_, "core:default");
  ASSERT_TRUE(keys.has_value()) << keys.error();
  EXPECT_EQ(keys->size(), 92u);
  EXPECT_EQ(std::set<std::string>(keys->begin(), keys->end()).size(), 92u);

  std::map<std::string, std::size_t> by_plugin;
  for (const std::string& key : *keys) {
    // Offset 7 skips "plugin:", so "plugin:window|close" counts under "window"; the core manifests
    // show up without their "core:" part.
    by_plugin[key.substr(7, key.find('|') - 7)]++;
  }
  const std::map<std::string, std::size_t> expected = {
      {"app", 8},       {"event", 4}, {"image", 5},   {"menu", 22},  {"path", 8},
      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28}};
  EXPECT_EQ(by_plugin, expected);
  // Only "allow-" permissions are members, so no denied command is reached.
  EXPECT_EQ(std::count(keys->begin(), keys->end(), "plugin:window|start_dragging"), 0);
}

// Expansion keeps the members' stored order rather than sorting them.
TEST_F(ManifestTableTest, UpdaterDefaultExpandsInStoredOrder) {
  const auto keys = expand_set(table_, "updater:default");
  ASSERT_TRUE(keys.has_value()) << keys.error();
  EXPECT_EQ(*keys, (std::vector<std::string>{"plugin:updater|check", "plugin:updater|download",
                                             "plugin:updater|install",
                                             "plugin:updater|download_and_install"}));
}

// a and b name each other's sets, so expansion must report the cycle. A missing permission, an
// unknown manifest and a set name with no manifest part must each fail too.
TEST(SetExpansionTest, RefusesUnknownNamesAndSelfContainingSets) {
  ManifestTable table;
  table["a"].default_set = PermissionSet{"default", "", {"b:default"}};
  table["b"].default_set = PermissionSet{"default", "", {"a:default"}};
  table["c"].default_set = PermissionSet{"default", "", {"allow-missing"}};

  const auto cycle = expand_set(table, "a:default");
  ASSERT_FALSE(cycle.has_value());
  EXPECT_NE(cycle.error().find("contains itself"), std::string::npos) << cycle.error();
  EXPECT_FALSE(expand_set(table, "c:default").has_value());
  EXPECT_FALSE(expand_set(table, "zzz:default").has_value());
  EXPECT_FALSE(expand_set(table, "default").has_value());
}

}  // namespace
}  // namespace tallowick::config
