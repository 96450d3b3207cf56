// The resolved grants of the page: every plugin command that the main
// window's local page may call, by plugin, commands in key order. They are
// the commands of the default sets "core:default" and "updater:default",
// and the process plugin's `restart` alone (not its `exit`).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions/permission_tables.h"
#include "shell/acl/set_expansion.h"

namespace tallowick::config {
namespace {

using shell::acl::CommandGrant;
using shell::acl::LocalPages;
using shell::acl::ResolvedPermissions;

// The only window pattern placed in every grant.
constexpr std::string_view kMainWindowLabel = "main";

// The granted commands of one plugin. The name is the bare plugin name ("app", not "core:app"),
// and command_key combines it with each command.
struct PluginGrants {
  std::string_view plugin;
  std::span<const std::string_view> commands;
};

// The eight members of kAppDefaults in manifest_table.cpp, sorted.
constexpr std::string_view kApp[] = {"bundle_type",
                                     "identifier",
                                     "name",
                                     "register_listener",
                                     "remove_listener",
                                     "shell_version",
                                     "supports_multiple_windows",
                                     "version"};
constexpr std::string_view kEvent[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kMenu[] = {"append",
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
constexpr std::string_view kPath[] = {"basename", "dirname",   "extname", "is_absolute",
                                      "join",     "normalize", "resolve", "resolve_directory"};
// Only restart. exit is in the process default set, but it is not granted here.
constexpr std::string_view kProcess[] = {"restart"};
constexpr std::string_view kResources[] = {"close"};
constexpr std::string_view kTray[] = {"get_by_id",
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
// All four updater commands, from "updater:default".
constexpr std::string_view kUpdater[] = {"check", "download", "download_and_install", "install"};
// The four webview defaults, sorted; none of them creates or changes a webview.
constexpr std::string_view kWebview[] = {"get_all_webviews", "internal_toggle_devtools",
                                         "webview_position", "webview_size"};
// The twenty-eight window defaults, sorted.
constexpr std::string_view kWindow[] = {
    "activity_name",      "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
    "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
    "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
    "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
    "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
    "scale_factor",       "scene_identifier",   "theme",           "title"};

// In key order of the plugin names.
constexpr PluginGrants kGrants[] = {
    {"app", kApp},         {"event", kEvent},     {"image", kImage},         {"menu", kMenu},
    {"path", kPath},       {"process", kProcess}, {"resources", kResources}, {"tray", kTray},
    {"updater", kUpdater}, {"webview", kWebview}, {"window", kWindow},
};

// The event plugin's commands are granted through more than one set, so they
// hold the same grant several times; the copies change no decision.
struct RepeatedGrant {
  // Compared as a string with command_key's output, so an entry counts only if it is written
  // exactly in that form.
  std::string_view key;
  // How many identical grants the key holds.
  std::size_t grants;
};
// Any key not listed here gets a single grant.
constexpr RepeatedGrant kRepeatedGrants[] = {
    {"plugin:event|emit", 3},
    {"plugin:event|emit_to", 2},
    {"plugin:event|listen", 3},
    {"plugin:event|unlisten", 2},
};

// A linear search over the table. "plugin:event|listen" gives 3, and any window command falls
// through to 1.
std::size_t grant_count(std::string_view key) {
  for (const RepeatedGrant& repeated : kRepeatedGrants) {
    if (repeated.key == key) {
      return repeated.grants;
    }
  }
  return 1;
}

// Builds a new value on each call: origin is LocalPages, the window patterns hold only "main", and
// other fields keep their defaults.
CommandGrant main_window_grant() {
  CommandGrant grant;
  grant.origin = LocalPages{};
  grant.window_patterns = {std::string(kMainWindowLabel)};
  return grant;
}

}  // namespace

// Walks kGrants and each command list in order, giving 97 keys in all (8+4+5+22+8+1+1+12+4+4+28).
// Only allowed is filled.
ResolvedPermissions build_resolved_table() {
  ResolvedPermissions permissions;
  for (const PluginGrants& plugin : kGrants) {
    for (const std::string_view command : plugin.commands) {
      std::string key = shell::acl::command_key(plugin.plugin, command);
      const std::size_t count = grant_count(key);
      // Keys arrive in the order of kGrants and of each sorted list, so end() is where each new
      // key belongs, which is what the hint expects.
      permissions.allowed.emplace_hint(permissions.allowed.end(), std::move(key),
                                       std::vector<CommandGrant>(count, main_window_grant()));
    }
  }
  return permissions;
}

}  // namespace tallowick::config
