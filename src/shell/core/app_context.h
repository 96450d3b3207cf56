#pragma once
// Everything the shell needs to know about the application, fixed at build
// time and handed to the shell once, at start, as one value.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/asset_provider.h"
#include "shell/core/command_authority.h"
#include "shell/core/semver.h"
#include "shell/core/url.h"

namespace tallowick::shell {

// One window of the application. The defaults are the shell's.
struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // a page of the embedded assets
  std::string title = "Tallowick";
  double width = 800;
  double height = 600;
  std::optional<double> x, y;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<std::string> user_agent;

  bool create = true;
  bool drag_drop_enabled = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool allow_link_preview = true;
  bool general_autofill_enabled = true;

  bool center = false;
  bool fullscreen = false;
  bool transparent = false;
  bool maximized = false;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  bool disable_input_accessory_view = false;
};

// How the page talks to the shell: directly, or through an isolating frame.
enum class SecurityPattern { plain, isolation };

struct BuildConfig {
  Url dev_url;                  // the development server
  bool use_dev_server = false;  // a development build loads the page from dev_url
  std::string frontend_dist;    // the folder the build embeds as the page
};

struct BundleConfig {
  std::vector<std::string> icons;  // in the bundle's order
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<std::string> content_security_policy;  // none: served without a policy
  SecurityPattern pattern = SecurityPattern::plain;
  BuildConfig build;
  BundleConfig bundle;
  // Plugin settings by plugin name; each plugin reads its own entry.
  std::map<std::string, nlohmann::json, std::less<>> plugins;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Raw RGBA pixels, rows top to bottom, viewing constant data in place.
struct Icon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  Config config;
  PackageInfo package_info;
  std::optional<Icon> app_icon;  // none: the window icon serves
  Icon default_window_icon;
  std::unique_ptr<CommandAuthority> authority;
  std::unique_ptr<AssetProvider> assets;
};

}  // namespace tallowick::shell
