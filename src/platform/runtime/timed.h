#pragma once
// The outcome of a wait under a time limit: the wait's own result, or the
// report that the time ran out first.

#include <chrono>

#include "platform/expected.h"

namespace tallowick::runtime {

using Duration = std::chrono::steady_clock::duration;

// The time ran out before the wait ended; the wait was abandoned.
struct TimedOut {};

template <typename T>
using Timed = Expected<T, TimedOut>;

inline Unexpected<TimedOut> timed_out() {
  return Unexpected<TimedOut>(TimedOut{});
}

}  // namespace tallowick::runtime
