#pragma once
// The window's context menu, as a desktop application has it: the editing
// items (Cut, Copy, Paste, Select All and their kin in a text field, Copy on
// a selection) and nothing that navigates the window or opens something
// elsewhere (Back, Forward, Stop, Reload, a link or an image in a new
// window, a download), nor the inspector.

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace tallowick::shell {

// Removes from `menu` every item that it does not keep (with its submenu),
// then the separators that are left at either end or next to another.
void trim_context_menu(WebKitContextMenu* menu);

// The names of the items of `menu` in order ("cut", "select-all"; "-" for a
// separator), as WebKit names their actions.
std::vector<std::string> menu_item_names(WebKitContextMenu* menu);

}  // namespace tallowick::shell
