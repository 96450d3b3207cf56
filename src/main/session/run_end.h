#pragma once
// The end of the program's run: the open session ends as `disconnect` ends
// it, within the same limits, before anything it uses is taken down.

#include "main/session/page_slot.h"
#include "platform/runtime/runtime.h"

namespace tallowick::session {

// Ends the open session on a task of `runtime` and waits until that task
// has ended: within `disconnect`'s 2 s, unless its last resort waits longer
// for the slot. For the main thread once its loop has ended; never on a
// worker of `runtime`.
void end_session_at_run_end(runtime::Runtime& runtime, PageSlot slot);

}  // namespace tallowick::session
