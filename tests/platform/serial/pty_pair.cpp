/*
 * Opens a pseudo-terminal master at construction and keeps the slave's path for the program to
 * open. Construction throws if any step fails. `send` and `receive` move bytes through the master.
 * `close_master` closes it and leaves -1, so the destructor's call after it closes nothing.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tallowick::serial::testing {

PtyPair::PtyPair() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    throw std::runtime_error("no ptsname");
  }
  slave_path_ = name;
}

PtyPair::~PtyPair() {
  close_master();
}

void PtyPair::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    // An interrupted write is retried, and a short write drops the written prefix and loops until
    // every byte has gone.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      throw std::runtime_error("write to master failed");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string PtyPair::receive(std::size_t count, std::chrono::milliseconds limit) const {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (got.size() < count) {
    // Time left is worked out again on each pass, so the whole wait stays within `limit`; a poll
    // that times out or fails loops back and breaks here.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    char buf[4096];
    // The read asks only for the bytes still wanted, so no more than `count` is ever returned; an
    // error or a zero read stops with what has arrived.
    const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) {
      break;
    }
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

void PtyPair::close_master() {
  if (master_ >= 0) {
    ::close(master_);
  }
  master_ = -1;
}

}  // namespace tallowick::serial::testing
