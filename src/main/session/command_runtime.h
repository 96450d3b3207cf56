#pragma once
// The runtime that carries the command tasks and the readers, as the program
// runs it (and the session tests with it).
//
// One worker thread: the commands are light, the page runs one session at a
// time, and every further worker only adds wake-ups to each read of a busy
// port. No call that may block for a device's sake runs on it: a port opens
// in `run_blocking` and closes on a thread of its own (`serial::HeldPorts`).

#include <cstddef>

namespace tallowick::session {

inline constexpr std::size_t kCommandWorkers = 1;

}  // namespace tallowick::session
