#pragma once
// Work handed to the GTK main thread from any thread.

#include <functional>

namespace tallowick::shell {

// Runs `fn` on the main thread: at once when already there, else from the
// main loop's next turn.
void on_main_thread(std::function<void()> fn);

}  // namespace tallowick::shell
