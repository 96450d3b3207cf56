/*
 * Fills the shell's application context from the program's constants: identity, the main window,
 * development server settings, bundle icons, updater settings, the embedded page assets, package
 * information, the window icon and a command authority. Each parsed value returns a failure with
 * its error text instead of a context. These are the development server address, the version and
 * the permission tables.
 */
#include "config/app_context_builder.h"

#include "config/command_authority_factory.h"
#include "config/deployment.h"
#include "config/window_icon.h"

namespace tallowick::config {
namespace {

constexpr const char* kProductName = "Tallowick";
constexpr const char* kVersion = TALLOWICK_VERSION;  // the project version in CMake
constexpr const char* kIdentifier = "com.quorvane.tallowick";
constexpr const char* kDevServer = "http://localhost:1420/";

#ifdef TALLOWICK_DEV_SERVER
// Chosen at compile time by whether TALLOWICK_DEV_SERVER is defined.
constexpr bool kUseDevServer = true;
#else
constexpr bool kUseDevServer = false;
#endif

// A 960 by 640 window labelled "main" that loads index.html.
shell::WindowConfig main_window() {
  shell::WindowConfig window;  // every other setting at the shell's default
  window.label = "main";
  window.url = "index.html";
  window.title = kProductName;
  window.width = 960;
  window.height = 640;
  return window;
}

nlohmann::json updater_settings() {
  nlohmann::json settings = nlohmann::json::object();
  settings["endpoints"] = nlohmann::json::array(
      {std::string("https://") + kUpdateHost + "/update/{{target}}/{{arch}}/{{current_version}}"});
  settings["pubkey"] = kUpdaterPublicKey;
  return settings;
}

}  // namespace

Expected<shell::AppContext> build_app_context(PageAssets assets) {
  shell::AppContext context;
  auto& config = context.config;
  // 1. identity
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  // 2. the one window
  config.windows.push_back(main_window());
  // The content security policy is left empty rather than set.
  config.content_security_policy.reset();
  config.pattern = shell::SecurityPattern::plain;
  // 3. the development server
  auto dev_url = shell::Url::parse(kDevServer);
  if (!dev_url) return fail("invalid development server address: " + dev_url.error());
  config.build.dev_url = std::move(*dev_url);
  config.build.use_dev_server = kUseDevServer;
  // 4. the frontend folder
  config.build.frontend_dist = "../dist";
  // 5. the bundle
  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  // 6. plugin settings
  config.plugins.emplace("updater", updater_settings());
  // 7. the asset provider
  context.assets = std::make_unique<PageAssets>(std::move(assets));
  // 8. the package information
  auto version = shell::SemVer::parse(kVersion);
  // kVersion must parse as a semantic version, or no context is built.
  if (!version) return fail(version.error());
  context.package_info = {kProductName, std::move(*version), "", "", "tallowick"};
  // 9 to 11. the permission tables and the command authority
  auto authority = make_command_authority();
  // Moving the Expected out lets the authority's error text be moved, not copied.
  if (!authority) return fail(std::move(authority).error());
  // 12. assembly
  context.app_icon.reset();
  // The default window icon is square, kWindowIconSize on each side, with its pixels from
  // window_icon_rgba.
  context.default_window_icon = {window_icon_rgba(), kWindowIconSize, kWindowIconSize};
  context.authority = std::move(*authority);
  return context;
}

}  // namespace tallowick::config
