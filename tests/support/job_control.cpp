#include "job_control.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace tallowick::test_support {
namespace {

// Set in the child's environment: the descriptor to write the body's text to.
constexpr std::string_view kChildVariable = "TALLOWICK_CHILD_SESSION_FD";

// In the child: runs `body`, writes what it returned to `fd` and ends.
[[noreturn]] void answer_as_child(int fd, const std::function<std::string()>& body) {
  std::string text;
  try {
    text = body();
  } catch (const std::exception& error) {
    text = std::string("failed: ") + error.what();
  }
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n <= 0) {
      break;
    }
    at += static_cast<std::size_t>(n);
  }
  ::_exit(0);  // the foreground group, a sleeping child, gets SIGHUP from this
}

// The parent's environment without gtest's own settings (an output file, a
// repeat count), which are the parent's alone, and with `extra`.
std::vector<std::string> child_environment(const std::string& extra) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    if (!text.starts_with("GTEST_") && !text.starts_with(kChildVariable)) {
      variables.emplace_back(text);
    }
  }
  variables.push_back(extra);
  return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& text : texts) {
    out.push_back(text.data());
  }
  out.push_back(nullptr);
  return out;
}

// Starts this test program anew, running only the current test, as the
// leader of a session of its own. Its output is dropped, its errors kept.
// `answer_fd` is close-on-exec, so that no other process that a thread starts
// meanwhile inherits it: the child alone gets a copy, under another number.
pid_t spawn_child(int answer_fd) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) {
    return -1;
  }
  std::vector<std::string> args = {
      "/proc/self/exe",
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  // A copy onto the same number would keep the close-on-exec flag.
  const int child_fd = answer_fd + 1;
  std::vector<std::string> environment =
      child_environment(std::string(kChildVariable) + "=" + std::to_string(child_fd));
  auto argv = pointers(args);
  auto envp = pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, answer_fd, child_fd);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = -1;
  if (::posix_spawn(&child, "/proc/self/exe", &actions, &attributes, argv.data(), envp.data()) !=
      0) {
    child = -1;
  }
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return child;
}

}  // namespace

std::string in_child_session(const std::function<std::string()>& body) {
  if (const char* fd = std::getenv(kChildVariable.data())) {
    answer_as_child(std::atoi(fd), body);
  }
  std::array<int, 2> pipe_ends{};
  if (::pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
    return "no pipe";
  }
  const pid_t child = spawn_child(pipe_ends[1]);
  ::close(pipe_ends[1]);
  if (child < 0) {
    ::close(pipe_ends[0]);
    return "no child process";
  }
  std::string text;
  std::array<char, 256> buffer{};
  for (;;) {
    const ssize_t n = ::read(pipe_ends[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the child process ended abnormally";
  }
  return text;
}

bool read_from_background(int fd) {
  if (::ioctl(fd, TIOCSCTTY, 0) != 0) {
    return false;
  }
  // A refused read then fails at once instead of stopping the process.
  ::signal(SIGTTIN, SIG_IGN);
  const pid_t foreground = ::fork();
  if (foreground < 0) {
    return false;
  }
  if (foreground == 0) {
    ::setpgid(0, 0);
    ::sleep(60);  // ended by the SIGHUP of its session leader's exit
    ::_exit(0);
  }
  ::setpgid(foreground, foreground);
  return ::tcsetpgrp(fd, foreground) == 0;
}

}  // namespace tallowick::test_support
