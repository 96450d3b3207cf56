#pragma once
// Work handed to the GTK main thread from any thread.

#include <functional>

namespace tallowick::shell {

// Runs `fn` on the main thread, from a later turn of the shell's main loop;
// never on the caller's stack, from the main thread neither. Work that the
// loop has not run by the time it ends is dropped unrun: after the loop no
// thread owns the main context, and whoever ran the work then would run it
// beside the teardown.
void on_main_thread(std::function<void()> fn);

}  // namespace tallowick::shell
