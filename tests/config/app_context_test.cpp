/*
 * Checks the application context that build_app_context makes from the fixture page. It covers
 * identity and package info, the single main window's size and flags, the build, bundle and
 * security settings, the updater plugin's settings, the authority's answers to commands, and asset
 * lookup. Each test reads a context built for that test alone.
 */
#include "config/app_context_builder.h"

#include <gtest/gtest.h>


namespace tallowick::config {
AssetTable fixture_page();

namespace {

// The context is built in a member initializer, so every TEST_F starts with a fresh, unshared
// context.
struct AppContextTest : ::testing::Test {
  static shell::AppContext build() {
    auto context = build_app_context(PageAssets(fixture_page()));
    EXPECT_TRUE(context) << context.error();
    return std::move(*context);
  }
  shell::AppContext context = build();
};

TEST_F(AppContextTest, Identity) {
  EXPECT_EQ(context.config.product_name, "Tallowick");
  EXPECT_EQ(context.config.version, "1.1.1");
  EXPECT_EQ(context.config.identifier, "com.quorvane.tallowick");
  const auto& package = context.package_info;
  EXPECT_EQ(package.name, "Tallowick");
  // Version 1.1.1 with the last two fields empty.
  EXPECT_EQ(package.version, (shell::SemVer{1, 1, 1, "", ""}));
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "");
  EXPECT_EQ(package.package_name, "tallowick");
}

TEST_F(AppContextTest, OneMainWindow) {
  ASSERT_EQ(context.config.windows.size(), 1u);
  const auto& w = context.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tallowick");
  EXPECT_EQ(w.width, 960);
  EXPECT_EQ(w.height, 640);
  EXPECT_TRUE(w.create && w.resizable && w.decorations && w.visible && w.focus && w.closable);
  EXPECT_FALSE(w.center || w.fullscreen || w.maximized || w.skip_taskbar || w.always_on_top ||
               w.transparent || w.zoom_hotkeys_enabled || w.javascript_disabled);
  // Each of these optional settings must be unset.
  EXPECT_FALSE(w.x || w.y || w.min_width || w.max_width || w.user_agent);
}

TEST_F(AppContextTest, BuildBundleAndSecuritySettings) {
  const auto& c = context.config;
  EXPECT_FALSE(c.content_security_policy);
  EXPECT_EQ(c.pattern, shell::SecurityPattern::plain);
  EXPECT_EQ(c.build.dev_url.to_string(), "http://localhost:1420/");
  EXPECT_EQ(c.build.frontend_dist, "../dist");
  EXPECT_EQ(c.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                      "icons/128x128@2x.png", "icons/icon.icns",
                                                      "icons/icon.ico"}));
  EXPECT_FALSE(context.app_icon);
}

TEST_F(AppContextTest, UpdaterSettings) {
  const auto& plugins = context.config.plugins;
  // Exactly one plugin section, and the next assertion requires exactly two updater keys, so any
  // extra setting fails here.
  ASSERT_EQ(plugins.size(), 1u);
  const auto& updater = plugins.at("updater");
  ASSERT_EQ(updater.size(), 2u);
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  // UPDATE_HOST and UPDATER_PUBKEY come from the build's definitions, so the expected values
  // follow the configured build.
  EXPECT_EQ(updater["endpoints"][0], std::string("https://") + UPDATE_HOST +
                                         "/update/{{target}}/{{arch}}/{{current_version}}");
  // The key configured for this build, as given.
  EXPECT_EQ(updater.at("pubkey"), UPDATER_PUBKEY);
}

TEST_F(AppContextTest, AuthorityGrantsTheMainWindowsLocalPage) {
  ASSERT_TRUE(context.authority);
  const auto& authority = *context.authority;
  // check answers nothing on a grant and the refusal text otherwise; a grant needs both the label
  // "main" and a true second field, and changing either one gives the ACL refusal.
  EXPECT_FALSE(authority.check("plugin:process|restart", {"main", true}));
  EXPECT_FALSE(authority.check("plugin:event|listen", {"main", true}));
  EXPECT_EQ(authority.check("plugin:event|listen", {"other", true}),
            "Command plugin:event|listen not allowed by ACL");
  EXPECT_EQ(authority.check("plugin:event|listen", {"main", false}),
            "Command plugin:event|listen not allowed by ACL");
  // A grant covers named commands, not a whole plugin: process restart passes while process exit
  // is refused.
  EXPECT_EQ(authority.check("plugin:process|exit", {"main", true}),
            "Command plugin:process|exit not allowed by ACL");
  EXPECT_FALSE(authority.check("connect", {"main", true}));
}

TEST_F(AppContextTest, HoldsTheAssets) {
  ASSERT_TRUE(context.assets);
  // Lookup keys carry the leading slash.
  EXPECT_TRUE(context.assets->fetch_asset("/index.html"));
}

}  // namespace
}  // namespace tallowick::config
