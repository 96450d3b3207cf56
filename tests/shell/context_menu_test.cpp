// The window's context menu as WebKit hands it over, trimmed to a desktop
// application's: real WebKit menu objects, no display needed.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "shell/window/context_menu.h"

namespace tallowick::shell {
namespace {

// NO_ACTION marks a separator in the tables; menu_of never builds a stock item from it.
constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// A menu as WebKit builds it, from stock actions (kSeparator for a separator).
WebKitContextMenu* menu_of(std::initializer_list<WebKitContextMenuAction> actions) {
  // The caller owns the returned menu and must unref it, as trimmed does.
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (const auto action : actions) {
    webkit_context_menu_append(menu, action == kSeparator
                                         ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(action));
  }
  return menu;
}

// Builds the menu, trims it in place, and reads its item names before freeing it. In the names,
// "-" stands for a separator.
std::vector<std::string> trimmed(std::initializer_list<WebKitContextMenuAction> actions) {
  WebKitContextMenu* menu = menu_of(actions);
  trim_context_menu(menu);
  auto names = menu_item_names(menu);
  g_object_unref(menu);
  return names;
}

// Navigation, link, image and frame openers and the inspector are removed, while editing items and
// their separators stay.
TEST(ContextMenu, KeepsTheEditingItemsAndNothingThatNavigatesOrOpens) {
  const struct {
    const char* name;
    std::initializer_list<WebKitContextMenuAction> offered;
    std::vector<std::string> kept;
  } cases[] = {
      {"the page itself",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       {}},
      {"a text field",
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
       {"cut", "copy", "paste", "delete", "-", "select-all", "insert-emoji", "-", "unicode"}},
      {"a selection in the page",
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {"copy"}},
      {"a link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW},
       {}},
      {"separators left at the ends or side by side",
       {kSeparator, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_CUT,
        kSeparator, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        kSeparator, WEBKIT_CONTEXT_MENU_ACTION_STOP},
       {"cut", "-", "paste"}},
  };
  // In the last case, removing back, reload and stop leaves [-, -, cut, -, -, paste, -]. Dropping
  // the separators at the ends and merging the doubled ones gives [cut, -, paste].
  for (const auto& c : cases) {
    EXPECT_EQ(trimmed(c.offered), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace tallowick::shell
