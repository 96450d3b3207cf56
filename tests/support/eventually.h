#pragma once
// Polling for a condition that another thread brings about.

#include <chrono>
#include <functional>

namespace tallowick::test_support {

// Polls every millisecond until `done` holds; false if it never does within
// `limit`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace tallowick::test_support
