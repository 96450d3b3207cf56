/*
 * Plays the device end of a pseudo-terminal. The constructor opens and unlocks a master and
 * records the slave's path for the program to open. send and receive move bytes through the
 * master, and drain collects whatever is already waiting. Every call works on the one master
 * descriptor; unplug closes it and sets it to -1, and the destructor calls unplug.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>

namespace tallowick::test_support {

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // grantpt and unlockpt must both succeed before the slave path can be opened; a failure at any
  // of the three steps throws.
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  std::array<char, 128> name{};
  if (::ptsname_r(master_, name.data(), name.size()) != 0) {
    throw std::runtime_error("no pseudo-terminal name");
  }
  path_ = name.data();
}

PseudoTerminal::~PseudoTerminal() {
  unplug();
}

void PseudoTerminal::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    // write may take only part of the view. The loop drops what was written and retries the rest,
    // and an interrupted write is retried unchanged.
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      throw std::runtime_error("the device could not send");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string PseudoTerminal::receive(std::size_t count, std::chrono::milliseconds limit) const {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (got.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd p{master_, POLLIN, 0};
    // poll waits no longer than the time left. A timeout or an error goes back round, where the
    // deadline check ends the loop.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    std::array<char, 4096> buffer{};
    // Never asks for more than is still wanted, so at most count bytes come back; e.g. count 10
    // with 6 received reads at most 4.
    const ssize_t n = ::read(master_, buffer.data(), std::min(buffer.size(), count - got.size()));
    if (n <= 0) {
      break;
    }
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return got;
}

std::string PseudoTerminal::drain() const {
  std::string got;
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    // A zero timeout makes this a check, not a wait, so drain returns as soon as nothing is
    // pending.
    if (::poll(&p, 1, 0) <= 0) {
      return got;
    }
    std::array<char, 4096> buffer{};
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n <= 0) {
      return got;
    }
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

void PseudoTerminal::unplug() {
  if (master_ >= 0) {
    ::close(master_);
  }
  master_ = -1;
}

}  // namespace tallowick::test_support
