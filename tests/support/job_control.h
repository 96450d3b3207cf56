#pragma once
// A real read error from a tty that is still there, by the kernel's job
// control: a process that reads its controlling terminal from a background
// process group gets EIO, while the tty is not hung up.

#include <functional>
#include <string>

namespace tallowick::test_support {

// Runs `body` in a child process that leads a session of its own, and gives
// back the text that `body` returned there (or what went wrong). Only for a
// gtest test: the child is this test program started anew (not a fork, which
// would inherit the threads' locks in whatever state they were), running only
// the current test, which reaches this call again and then runs `body`. So
// whatever the test does before the call, it does in the child too. The
// child ends with _exit once `body` has returned.
std::string in_child_session(const std::function<std::string()>& body);

// Makes the tty of `fd` the controlling terminal of the calling process and
// hands the tty's foreground to another process group, so that from now on
// every read of the tty by this process fails with EIO; false when the tty
// would not take part. Only for a process started by `in_child_session`; it
// uses nothing but async-signal-safe calls, so it may run on any thread.
bool read_from_background(int fd);

}  // namespace tallowick::test_support
