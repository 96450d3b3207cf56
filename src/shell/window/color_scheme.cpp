/*
 * Follows the desktop's color-scheme setting. The constructor looks for the schema and the key,
 * watches the key for changes and applies it once at start. apply sets GTK's dark-theme preference
 * from the current value.
 */
#include "shell/window/color_scheme.h"

#include <cstring>

#include <gtk/gtk.h>

namespace tallowick::shell {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.interface";
constexpr const char* kKey = "color-scheme";

}  // namespace

ColorSchemeFollower::ColorSchemeFollower() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return;  // no desktop settings: GTK's own theme decides
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
  // Checked first because g_settings_new aborts the program when the schema is not installed.
  if (schema == nullptr) return;
  const bool has_key = g_settings_schema_has_key(schema, kKey);
  g_settings_schema_unref(schema);
  if (!has_key) return;
  settings_.reset(g_settings_new(kSchema));
  g_signal_connect(settings_.get(), "changed::color-scheme", G_CALLBACK(&apply), nullptr);
  // Applied once here so the window starts in the current scheme instead of waiting for a change.
  apply(settings_.get(), const_cast<gchar*>(kKey), nullptr);
}

ColorSchemeFollower::~ColorSchemeFollower() {
  // Disconnecting before settings_ is released keeps apply from running for a follower that no
  // longer exists.
  if (settings_)
    g_signal_handlers_disconnect_by_func(settings_.get(), reinterpret_cast<gpointer>(&apply),
                                         nullptr);
}

void ColorSchemeFollower::apply(GSettings* settings, gchar* key, gpointer) {
  GCharPtr value(g_settings_get_string(settings, key));
  // Only "prefer-dark" gives dark; any other value, or none, gives light.
  const bool dark = value && std::strcmp(value.get(), "prefer-dark") == 0;
  if (GtkSettings* gtk = gtk_settings_get_default()) {
    g_object_set(gtk, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }
}

}  // namespace tallowick::shell
