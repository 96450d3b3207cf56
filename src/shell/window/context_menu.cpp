/*
 * Trims WebKit's context menu down to the editing actions and lists item names. Both functions
 * walk a snapshot of the menu's items taken by items_of, so removing items does not disturb the
 * list being walked. trim_context_menu removes the unwanted actions first and tidies separators in
 * a second pass.
 */
#include "shell/window/context_menu.h"

#include <algorithm>
#include <array>

namespace tallowick::shell {
namespace {

constexpr std::array kEditing = {
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
    WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
};

std::vector<WebKitContextMenuItem*> items_of(WebKitContextMenu* menu) {
  // A copy of the item pointers, so callers can remove items while they loop.
  std::vector<WebKitContextMenuItem*> items;
  for (GList* i = webkit_context_menu_get_items(menu); i != nullptr; i = i->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(i->data));
  }
  return items;
}

// True for the items that the menu keeps.
bool keeps_menu_item(WebKitContextMenuAction action) {
  return std::ranges::find(kEditing, action) != kEditing.end();
}

}  // namespace

void trim_context_menu(WebKitContextMenu* menu) {
  // Separators first count as kept; those that then separate nothing go next.
  for (auto* item : items_of(menu)) {
    if (!webkit_context_menu_item_is_separator(item) &&
        !keeps_menu_item(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
    }
  }
  // A separator clears after_item whether or not it is removed, so of a run of separators only the
  // first one after an item stays. Example: Back, separator, Copy, separator, separator, Reload is
  // separator, Copy, separator, separator after the first pass. This pass leaves Copy, separator,
  // and only Copy remains once the trailing separator goes.
  bool after_item = false;
  for (auto* item : items_of(menu)) {
    const bool separator = webkit_context_menu_item_is_separator(item);
    if (separator && !after_item) webkit_context_menu_remove(menu, item);
    after_item = !separator;
  }
  if (auto* last = webkit_context_menu_last(menu);
      last != nullptr && webkit_context_menu_item_is_separator(last)) {
    webkit_context_menu_remove(menu, last);
  }
}

std::vector<std::string> menu_item_names(WebKitContextMenu* menu) {
  auto* actions = static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  std::vector<std::string> names;
  for (auto* item : items_of(menu)) {
    if (webkit_context_menu_item_is_separator(item)) {
      names.emplace_back("-");
      continue;
    }
    const GEnumValue* value =
        g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(item));
    // An action value that the enum class does not know is named "?".
    names.emplace_back(value != nullptr ? value->value_nick : "?");
  }
  g_type_class_unref(actions);
  return names;
}

}  // namespace tallowick::shell
