#include "job_control.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>

namespace tallowick::test_support {

std::string in_child_session(const std::function<std::string()>& body) {
  std::array<int, 2> pipe_ends{};
  if (::pipe(pipe_ends.data()) != 0) {
    return "no pipe";
  }
  const pid_t child = ::fork();
  if (child < 0) {
    return "no child process";
  }
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string text;
    try {
      text = ::setsid() < 0 ? "no session of its own" : body();
    } catch (const std::exception& error) {
      text = std::string("failed: ") + error.what();
    }
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(pipe_ends[1], text.data() + at, text.size() - at);
      if (n <= 0) {
        break;
      }
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // the foreground group, a sleeping child, gets SIGHUP from this
  }
  ::close(pipe_ends[1]);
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
