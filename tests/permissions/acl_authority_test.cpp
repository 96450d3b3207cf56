// Decisions of the command authority over the real permission tables and a
// few small ones.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "config/permissions/permission_tables.h"
#include "shell/acl/acl_authority.h"
#include "shell/acl/set_expansion.h"

namespace tallowick::shell::acl {
namespace {

// Each origin is a window label plus whether the calling page is local.
constexpr CallOrigin kMainLocal{"main", true};
constexpr CallOrigin kMainRemote{"main", false};
constexpr CallOrigin kOtherLocal{"settings", true};

// The exact message check returns for a refused command; the tests compare against it verbatim.
std::string refusal(const std::string& command) {
  return "Command " + command + " not allowed by ACL";
}

// Builds an authority with no manifests over the given grants, reporting a failed create as a test
// failure before taking the value.
AclAuthority make(ResolvedPermissions resolved) {
  auto authority = AclAuthority::create({}, std::move(resolved));
  EXPECT_TRUE(authority.has_value()) << authority.error();
  return std::move(authority).value();
}

// A grant for a single window pattern with no webview patterns; the origin defaults to local
// pages.
CommandGrant grant(std::string window, GrantOrigin origin = LocalPages{}) {
  return CommandGrant{std::move(origin), {std::move(window)}, {}, std::nullopt};
}

// One authority over the real manifest and resolved tables is shared by the whole suite. It is
// built once in SetUpTestSuite and released in TearDownTestSuite.
class AppAuthorityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto created =
        AclAuthority::create(config::build_manifest_table(), config::build_resolved_table());
    ASSERT_TRUE(created.has_value()) << created.error();
    authority_ = std::make_optional(std::move(created).value());
  }
  static void TearDownTestSuite() { authority_.reset(); }

  static std::optional<AclAuthority> authority_;
};
std::optional<AclAuthority> AppAuthorityTest::authority_;

struct Decision {
  const char* command;
  CallOrigin origin;
  bool admitted;
};

// Keys must match exactly: a trailing space, an unknown plugin or a bare "plugin:" is refused.
// Names without the plugin prefix and the channel fetch are admitted from any origin.
TEST_F(AppAuthorityTest, DecidesThePagesCalls) {
  const Decision decisions[] = {
      {"plugin:process|restart", kMainLocal, true},
      {"plugin:process|exit", kMainLocal, false},
      {"plugin:updater|check", kMainLocal, true},
      {"plugin:updater|download_and_install", kMainLocal, true},
      {"plugin:event|listen", kMainLocal, true},
      {"plugin:resources|close", kMainLocal, true},
      {"plugin:window|start_dragging", kMainLocal, false},
      {"plugin:webview|create_webview", kMainLocal, false},
      {"plugin:nothing|here", kMainLocal, false},
      {"plugin:event|listen ", kMainLocal, false},
      {"plugin:", kMainLocal, false},
      // Another window, or a remote page in the main window, gets nothing.
      {"plugin:process|restart", kOtherLocal, false},
      {"plugin:event|listen", kMainRemote, false},
      {"plugin:event|listen", {"", true}, false},
      {"plugin:event|listen", {"main/x", true}, false},
      // The program's own commands and the channel fetch are not checked.
      {"connect", kMainLocal, true},
      {"connect", kOtherLocal, true},
      {"list_available_ports", kMainRemote, true},
      {"send_virtual", {"", false}, true},
      {"", kOtherLocal, true},
      {"plugin:__channel__|fetch", kOtherLocal, true},
      {"plugin:__channel__|fetch", kMainRemote, true},
  };
  // check returns nullopt to admit and the refusal message to deny.
  for (const Decision& d : decisions) {
    const auto verdict = authority_->check(d.command, d.origin);
    if (d.admitted) {
      EXPECT_EQ(verdict, std::nullopt)
          << d.command << " from " << d.origin.window_label << " local=" << d.origin.local_page;
    } else {
      EXPECT_EQ(verdict, refusal(d.command))
          << d.command << " from " << d.origin.window_label << " local=" << d.origin.local_page;
    }
  }
}

// Every resolved key is admitted only from the main window's local page. Every command that any
// manifest permission allows, granted or not, is refused to another window.
TEST_F(AppAuthorityTest, AdmitsEveryGrantOnlyToTheMainWindowsLocalPage) {
  for (const auto& [key, grants] : authority_->permissions().allowed) {
    EXPECT_EQ(authority_->check(key, kMainLocal), std::nullopt) << key;
    EXPECT_EQ(authority_->check(key, kOtherLocal), refusal(key));
    EXPECT_EQ(authority_->check(key, kMainRemote), refusal(key));
  }
  for (const auto& [name, manifest] : authority_->manifests()) {
    for (const auto& [id, permission] : manifest.permissions) {
      for (const std::string& command : permission.allow_commands) {
        // Rebuilds the lookup key from the manifest name and command, the same form as the
        // resolved table's keys.
        const std::string key = command_key(plugin_of_manifest(name), command);
        EXPECT_EQ(authority_->check(key, kOtherLocal), refusal(key));
      }
    }
  }
}

TEST(AclAuthorityTest, RepeatedGrantsChangeNoDecision) {
  auto single = config::build_resolved_table();
  // The real table holds "plugin:event|emit" three times; cutting it to one must give the same
  // answer for every origin.
  single.allowed.at("plugin:event|emit").resize(1);
  const AclAuthority full = make(config::build_resolved_table());
  const AclAuthority reduced = make(std::move(single));
  for (const CallOrigin& origin : {kMainLocal, kMainRemote, kOtherLocal}) {
    EXPECT_EQ(full.check("plugin:event|emit", origin), reduced.check("plugin:event|emit", origin));
  }
}

// "*" allows every window, but the denied "tool-*" still refuses tool-2, so denials are consulted
// first.
TEST(AclAuthorityTest, DenialComesFirst) {
  ResolvedPermissions resolved;
  resolved.allowed["plugin:a|run"] = {grant("*")};
  resolved.denied["plugin:a|run"] = {grant("tool-*")};
  const AclAuthority authority = make(std::move(resolved));
  EXPECT_EQ(authority.check("plugin:a|run", {"main", true}), std::nullopt);
  EXPECT_EQ(authority.check("plugin:a|run", {"tool-2", true}), refusal("plugin:a|run"));
}

TEST(AclAuthorityTest, WindowPatternsAreGlobs) {
  ResolvedPermissions resolved;
  resolved.allowed["plugin:a|run"] = {grant("panel-[0-9]"), grant("dock/**")};
  const AclAuthority authority = make(std::move(resolved));
  EXPECT_EQ(authority.check("plugin:a|run", {"panel-3", true}), std::nullopt);
  EXPECT_EQ(authority.check("plugin:a|run", {"dock/a/b", true}), std::nullopt);
  EXPECT_NE(authority.check("plugin:a|run", {"panel-x", true}), std::nullopt);
  EXPECT_NE(authority.check("plugin:a|run", {"main", true}), std::nullopt);
}

// An allow grant limited to remote origins admits neither the remote nor the local page. A
// remote-origin denial refuses only the remote page and leaves the local grant in force.
TEST(AclAuthorityTest, RemoteOriginGrantsNeverAdmitAndRemoteDenialsRefuseRemotePages) {
  ResolvedPermissions resolved;
  resolved.allowed["plugin:a|run"] = {grant("main", RemoteOrigin{{"https://example.com/*"}})};
  resolved.allowed["plugin:a|stop"] = {grant("main")};
  resolved.denied["plugin:a|stop"] = {grant("main", RemoteOrigin{{"https://example.com/*"}})};
  const AclAuthority authority = make(std::move(resolved));
  EXPECT_NE(authority.check("plugin:a|run", {"main", false}), std::nullopt);
  EXPECT_NE(authority.check("plugin:a|run", {"main", true}), std::nullopt);
  EXPECT_EQ(authority.check("plugin:a|stop", {"main", true}), std::nullopt);
  EXPECT_NE(authority.check("plugin:a|stop", {"main", false}), std::nullopt);
}

// The grant lists no windows, only a webview pattern, and it is matched against the same calling
// label.
TEST(AclAuthorityTest, WebviewPatternsMatchTheCallingLabel) {
  ResolvedPermissions resolved;
  resolved.allowed["plugin:a|run"] = {CommandGrant{LocalPages{}, {}, {"view-*"}, std::nullopt}};
  const AclAuthority authority = make(std::move(resolved));
  EXPECT_EQ(authority.check("plugin:a|run", {"view-1", true}), std::nullopt);
  EXPECT_NE(authority.check("plugin:a|run", {"main", true}), std::nullopt);
}

// An unclosed bracket fails create whether it sits in the allowed or the denied table, and the
// error quotes the pattern.
TEST(AclAuthorityTest, CreateFailsOnAPatternThatDoesNotCompile) {
  for (const bool in_denied : {false, true}) {
    ResolvedPermissions resolved;
    resolved.allowed["plugin:a|run"] = {grant("main")};
    (in_denied ? resolved.denied : resolved.allowed)["plugin:a|stop"] = {grant("win[0-9")};
    const auto authority = AclAuthority::create({}, std::move(resolved));
    ASSERT_FALSE(authority.has_value());
    EXPECT_NE(authority.error().find("win[0-9"), std::string::npos) << authority.error();
  }
}

}  // namespace
}  // namespace tallowick::shell::acl
