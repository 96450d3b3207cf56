#pragma once
// Makes the page's prefers-color-scheme follow the desktop's light or dark
// setting: the desktop's "color-scheme" preference, where the desktop keeps
// one, sets GTK's dark-theme preference, which the web view follows.

#include "shell/window/gobject_ptr.h"

#include <gio/gio.h>

namespace tallowick::shell {

class ColorSchemeFollower {
 public:
  ColorSchemeFollower();
  ~ColorSchemeFollower();
  ColorSchemeFollower(const ColorSchemeFollower&) = delete;
  ColorSchemeFollower& operator=(const ColorSchemeFollower&) = delete;

 private:
  static void apply(GSettings* settings, gchar* key, gpointer);
  GObjectPtr<GSettings> settings_;
};

}  // namespace tallowick::shell
