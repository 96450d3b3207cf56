/*
 * Deleters that let std::unique_ptr own a GObject reference or a GLib-allocated string, releasing
 * it with g_object_unref or g_free.
 */
#pragma once
// Owning pointers for GLib objects.

#include <memory>

#include <glib-object.h>

namespace tallowick::shell {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace tallowick::shell
