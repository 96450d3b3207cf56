#pragma once
// The device side of the benchmark: a flood of pattern bytes.

#include <cstdint>
#include <thread>

#include "pseudo_terminal.h"

namespace tallowick::bench {

// Writes `count` pattern bytes to the device side of `pty` as fast as the tty
// takes them, on a thread of its own; `pty` outlives the thread.
std::thread flood(const test_support::PseudoTerminal& pty, std::uint64_t count);

}  // namespace tallowick::bench
