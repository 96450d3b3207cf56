// The permission manifests of the shell's plugins. Each manifest is one list
// of command names (in key order of their "allow-" identifiers) and its
// default set (in stored order, by command name); the permissions themselves
// follow from the pair rule in `add_command_pair`.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/permissions/permission_tables.h"

namespace tallowick::config {
namespace {

using shell::acl::ManifestTable;
using shell::acl::Permission;
using shell::acl::PermissionManifest;
using shell::acl::PermissionSet;

// "core:app"
constexpr std::string_view kAppCommands[] = {"app_hide",
                                             "app_show",
                                             "bundle_type",
                                             "default_window_icon",
                                             "fetch_data_store_identifiers",
                                             "identifier",
                                             "name",
                                             "register_listener",
                                             "remove_data_store",
                                             "remove_listener",
                                             "set_app_theme",
                                             "set_dock_visibility",
                                             "shell_version",
                                             "supports_multiple_windows",
                                             "version"};
// Eight of the fifteen app commands. plugin_manifest turns each into its "allow-" identifier and
// keeps this order, so the default set reads "allow-version", "allow-name", "allow-shell-version"
// and so on. The seven left out, such as app_hide or set_dock_visibility, still get their
// allow/deny pair but stay outside the default set. resolved_table.cpp holds the same eight,
// sorted, under "app"; the two lists are written separately, so a change here does not reach that
// table.
constexpr std::string_view kAppDefaults[] = {"version",         "name",
                                             "shell_version",   "identifier",
                                             "bundle_type",     "register_listener",
                                             "remove_listener", "supports_multiple_windows"};

// "core:event"
constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};
// All four event commands, in an order of their own. "emit_to" becomes the member "allow-emit-to",
// because only the underscore is rewritten.
constexpr std::string_view kEventDefaults[] = {"listen", "unlisten", "emit", "emit_to"};

// "core:image"
constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
// All five image commands again; only the order differs from kImageCommands, and that order is the
// order of the set's members.
constexpr std::string_view kImageDefaults[] = {"new", "from_bytes", "from_path", "rgba", "size"};

// "core:menu"
constexpr std::string_view kMenuCommands[] = {"append",
                                              "create_default",
                                              "get",
                                              "insert",
                                              "is_checked",
                                              "is_enabled",
                                              "items",
                                              "new",
                                              "popup",
                                              "prepend",
                                              "remove",
                                              "remove_at",
                                              "set_accelerator",
                                              "set_as_app_menu",
                                              "set_as_help_menu_for_nsapp",
                                              "set_as_window_menu",
                                              "set_as_windows_menu_for_nsapp",
                                              "set_checked",
                                              "set_enabled",
                                              "set_icon",
                                              "set_text",
                                              "text"};
// All twenty-two menu commands, reordered. Each entry here should also appear in kMenuCommands:
// the default set names identifiers as strings, and permissions exist only for listed commands. So
// a name found only here would point at a permission this manifest does not hold. For example,
// "set_as_help_menu_for_nsapp" becomes "allow-set-as-help-menu-for-nsapp".
constexpr std::string_view kMenuDefaults[] = {"new",
                                              "append",
                                              "prepend",
                                              "insert",
                                              "remove",
                                              "remove_at",
                                              "items",
                                              "get",
                                              "popup",
                                              "create_default",
                                              "set_as_app_menu",
                                              "set_as_window_menu",
                                              "text",
                                              "set_text",
                                              "is_enabled",
                                              "set_enabled",
                                              "set_accelerator",
                                              "set_as_windows_menu_for_nsapp",
                                              "set_as_help_menu_for_nsapp",
                                              "is_checked",
                                              "set_checked",
                                              "set_icon"};

// "core:path"
constexpr std::string_view kPathCommands[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory"};
// The same eight commands as kPathCommands in another order, so the first member of the set is
// "allow-resolve-directory".
constexpr std::string_view kPathDefaults[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute"};

// "core:resources"
constexpr std::string_view kResourcesCommands[] = {"close"};
// A single command, so this manifest holds two permissions, "allow-close" and "deny-close", and a
// default set of one member.
constexpr std::string_view kResourcesDefaults[] = {"close"};

// "core:tray"
constexpr std::string_view kTrayCommands[] = {"get_by_id",
                                              "new",
                                              "remove_by_id",
                                              "set_icon",
                                              "set_icon_as_template",
                                              "set_icon_with_as_template",
                                              "set_menu",
                                              "set_show_menu_on_left_click",
                                              "set_temp_dir_path",
                                              "set_title",
                                              "set_tooltip",
                                              "set_visible"};
// All twelve tray commands, reordered from key order.
constexpr std::string_view kTrayDefaults[] = {"new",
                                              "get_by_id",
                                              "remove_by_id",
                                              "set_icon",
                                              "set_menu",
                                              "set_tooltip",
                                              "set_title",
                                              "set_visible",
                                              "set_temp_dir_path",
                                              "set_icon_as_template",
                                              "set_icon_with_as_template",
                                              "set_show_menu_on_left_click"};

// "core:webview"
constexpr std::string_view kWebviewCommands[] = {"clear_all_browsing_data",
                                                 "create_webview",
                                                 "create_webview_window",
                                                 "get_all_webviews",
                                                 "internal_toggle_devtools",
                                                 "print",
                                                 "reparent",
                                                 "set_webview_auto_resize",
                                                 "set_webview_background_color",
                                                 "set_webview_focus",
                                                 "set_webview_position",
                                                 "set_webview_size",
                                                 "set_webview_zoom",
                                                 "webview_close",
                                                 "webview_hide",
                                                 "webview_position",
                                                 "webview_show",
                                                 "webview_size"};
// Four of the eighteen webview commands, all of them readers apart from internal_toggle_devtools.
// The commands that create, move, resize, show or close a webview (create_webview,
// set_webview_size, webview_close and the rest) still get their pair permissions. They fall
// outside this set, and so outside "core:webview:default".
constexpr std::string_view kWebviewDefaults[] = {"get_all_webviews", "webview_position",
                                                 "webview_size", "internal_toggle_devtools"};

// "core:window"
constexpr std::string_view kWindowCommands[] = {"activity_name",
                                                "available_monitors",
                                                "center",
                                                "close",
                                                "create",
                                                "current_monitor",
                                                "cursor_position",
                                                "destroy",
                                                "get_all_windows",
                                                "hide",
                                                "inner_position",
                                                "inner_size",
                                                "internal_toggle_maximize",
                                                "is_always_on_top",
                                                "is_closable",
                                                "is_decorated",
                                                "is_enabled",
                                                "is_focused",
                                                "is_fullscreen",
                                                "is_maximizable",
                                                "is_maximized",
                                                "is_minimizable",
                                                "is_minimized",
                                                "is_resizable",
                                                "is_visible",
                                                "maximize",
                                                "minimize",
                                                "monitor_from_point",
                                                "outer_position",
                                                "outer_size",
                                                "primary_monitor",
                                                "request_user_attention",
                                                "scale_factor",
                                                "scene_identifier",
                                                "set_always_on_bottom",
                                                "set_always_on_top",
                                                "set_background_color",
                                                "set_badge_count",
                                                "set_badge_label",
                                                "set_closable",
                                                "set_content_protected",
                                                "set_cursor_grab",
                                                "set_cursor_icon",
                                                "set_cursor_position",
                                                "set_cursor_visible",
                                                "set_decorations",
                                                "set_effects",
                                                "set_enabled",
                                                "set_focus",
                                                "set_focusable",
                                                "set_fullscreen",
                                                "set_icon",
                                                "set_ignore_cursor_events",
                                                "set_max_size",
                                                "set_maximizable",
                                                "set_min_size",
                                                "set_minimizable",
                                                "set_overlay_icon",
                                                "set_position",
                                                "set_progress_bar",
                                                "set_resizable",
                                                "set_shadow",
                                                "set_simple_fullscreen",
                                                "set_size",
                                                "set_size_constraints",
                                                "set_skip_taskbar",
                                                "set_theme",
                                                "set_title",
                                                "set_title_bar_style",
                                                "set_visible_on_all_workspaces",
                                                "show",
                                                "start_dragging",
                                                "start_resize_dragging",
                                                "theme",
                                                "title",
                                                "toggle_maximize",
                                                "unmaximize",
                                                "unminimize"};
// Twenty-eight of the window commands: the is_ queries, the size, position, monitor and theme
// readers, and internal_toggle_maximize. No set_ command is among them, nor close, create,
// destroy, show or hide.
constexpr std::string_view kWindowDefaults[] = {"get_all_windows",    "scale_factor",
                                                "inner_position",     "outer_position",
                                                "inner_size",         "outer_size",
                                                "is_fullscreen",      "is_minimized",
                                                "is_maximized",       "is_focused",
                                                "is_decorated",       "is_resizable",
                                                "is_maximizable",     "is_minimizable",
                                                "is_closable",        "is_visible",
                                                "is_enabled",         "title",
                                                "current_monitor",    "primary_monitor",
                                                "monitor_from_point", "available_monitors",
                                                "cursor_position",    "theme",
                                                "is_always_on_top",   "activity_name",
                                                "scene_identifier",   "internal_toggle_maximize"};

// "process"
constexpr std::string_view kProcessCommands[] = {"exit", "restart"};
constexpr std::string_view kProcessDefaults[] = {"exit", "restart"};

// "updater"
constexpr std::string_view kUpdaterCommands[] = {"check", "download", "download_and_install",
                                                 "install"};
// All four updater commands; "download_and_install" becomes "allow-download-and-install".
constexpr std::string_view kUpdaterDefaults[] = {"check", "download", "install",
                                                 "download_and_install"};

// "core" stands for the built-in plugins as a whole: its default set names
// their default sets.
constexpr std::string_view kCoreDefaults[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

// The source data of one plugin: its manifest key and two views onto the arrays above. Those
// arrays are namespace-scope constants, so the spans stay valid for the whole run.
struct PluginManifest {
  // The key in the ManifestTable, used exactly as written, e.g. "core:app" or "updater".
  std::string_view name;
  // Each name here yields one "allow-" and one "deny-" permission. The defaults do not have to
  // cover every name.
  std::span<const std::string_view> commands;
  // Commands whose "allow-" identifier joins the default set. No "deny-" identifier is ever built
  // from this list.
  std::span<const std::string_view> defaults;
};

// In key order of the manifest names, after "core".
constexpr PluginManifest kPluginManifests[] = {
    {"core:app", kAppCommands, kAppDefaults},
    {"core:event", kEventCommands, kEventDefaults},
    {"core:image", kImageCommands, kImageDefaults},
    {"core:menu", kMenuCommands, kMenuDefaults},
    {"core:path", kPathCommands, kPathDefaults},
    {"core:resources", kResourcesCommands, kResourcesDefaults},
    {"core:tray", kTrayCommands, kTrayDefaults},
    {"core:webview", kWebviewCommands, kWebviewDefaults},
    {"core:window", kWindowCommands, kWindowDefaults},
    {"process", kProcessCommands, kProcessDefaults},
    {"updater", kUpdaterCommands, kUpdaterDefaults},
};

// Put before the hyphenated command name by permission_identifier; the default sets use only this
// prefix.
constexpr std::string_view kAllowPrefix = "allow-";
// Used only by the second loop of plugin_manifest.
constexpr std::string_view kDenyPrefix = "deny-";

// "set_icon" -> "<prefix>set-icon"
std::string permission_identifier(std::string_view prefix, std::string_view command) {
  // Starts from the prefix, so an empty command gives just the prefix itself.
  std::string identifier(prefix);
  for (const char c : command) {
    // Only underscores change; every other character is copied as is. For example, ("deny-",
    // "emit_to") gives "deny-emit-to".
    identifier.push_back(c == '_' ? '-' : c);
  }
  return identifier;
}

// Wraps the members under the identifier "default", leaving the second field empty and keeping the
// member order as passed.
PermissionSet default_set(std::vector<std::string> members) {
  return PermissionSet{"default", "", std::move(members)};
}

// Builds one manifest in two steps: first the default set from plugin.defaults, then the
// permissions from plugin.commands. For core:app that gives eight default members and thirty
// permissions, fifteen "allow-" and fifteen "deny-".
PermissionManifest plugin_manifest(const PluginManifest& plugin) {
  std::vector<std::string> members;
  // One member per default name, so the vector does not reallocate inside the loop.
  members.reserve(plugin.defaults.size());
  for (const std::string_view command : plugin.defaults) {
    // The set stores identifiers, not raw command names, and always the "allow-" form.
    members.push_back(permission_identifier(kAllowPrefix, command));
  }

  PermissionManifest manifest;
  // The members are moved in; the local vector is not used afterwards.
  manifest.default_set = default_set(std::move(members));
  // One pair per command: "allow-" allows it alone, "deny-" denies it alone.
  for (const std::string_view command : plugin.commands) {
    // A fresh Permission for each command, with only identifier and allow_commands filled.
    Permission allow;
    allow.identifier = permission_identifier(kAllowPrefix, command);
    // The command keeps its underscores while the identifier does not: "allow-set-text" allows
    // "set_text".
    allow.allow_commands = {std::string(command)};
    // Keyed by its own identifier, so a lookup by the name found in the default set reaches the
    // permission that lists the command.
    manifest.permissions.emplace(allow.identifier, std::move(allow));
  }
  // The same walk over the commands, for the deny side, run after every allow entry is in.
  for (const std::string_view command : plugin.commands) {
    Permission deny;
    deny.identifier = permission_identifier(kDenyPrefix, command);
    // Holds the raw name as well, e.g. "remove_at" under "deny-remove-at".
    deny.deny_commands = {std::string(command)};
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  return manifest;
}

}  // namespace

// Builds twelve entries: "core" first, then one per kPluginManifests row in that order. Every call
// builds them afresh from the constant arrays.
ManifestTable build_manifest_table() {
  ManifestTable table;

  // "core" gets a default set but no permissions of its own.
  PermissionManifest core;
  // Unlike the plugin sets, these members are copied verbatim. "core:path:default" stays as
  // written, with no prefix and no underscore change, and the order of kCoreDefaults is kept.
  core.default_set = default_set({std::begin(kCoreDefaults), std::end(kCoreDefaults)});
  table.emplace("core", std::move(core));

  for (const PluginManifest& plugin : kPluginManifests) {
    // The name is copied into a std::string key; the spans are only read while the manifest is
    // built.
    table.emplace(std::string(plugin.name), plugin_manifest(plugin));
  }
  return table;
}

}  // namespace tallowick::config
