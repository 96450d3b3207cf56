#include "shell/window/main_thread.h"

#include <gtk/gtk.h>

#include <utility>

namespace tallowick::shell {

void on_main_thread(std::function<void()> fn) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        // Only inside the shell's loop: whatever turns the main context
        // after the loop has ended finds the work dropped.
        if (gtk_main_level() > 0) (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tallowick::shell
