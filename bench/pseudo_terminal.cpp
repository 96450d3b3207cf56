/*
 * Opens a pseudo-terminal master and records its slave's path. It can also flood the master from a
 * thread with pattern bytes, writing each chunk in full despite short or interrupted writes.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include "byte_pattern.h"

namespace tallowick::bench {

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  std::array<char, 128> name{};
  // ptsname_r writes the slave's path into the 128-byte buffer, and the next line copies that path
  // into path_.
  if (::ptsname_r(master_, name.data(), name.size()) != 0) {
    throw std::runtime_error("no pseudo-terminal name");
  }
  path_ = name.data();
}

PseudoTerminal::~PseudoTerminal() {
  ::close(master_);
}

std::thread PseudoTerminal::flood(std::uint64_t count) const {
  // The thread captures only the descriptor number, not the object.
  return std::thread([fd = master_, count] {
    std::vector<std::uint8_t> chunk(std::size_t{64} * 1024);
    std::uint64_t sent = 0;
    while (sent < count) {
      const std::size_t size =
          static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), count - sent));
      fill_pattern(std::span(chunk).first(size), sent);
      std::size_t at = 0;
      // write may take fewer bytes than asked. `at` advances until the whole chunk is out; EINTR
      // retries, and any other error ends the thread silently.
      while (at < size) {
        const ssize_t n = ::write(fd, chunk.data() + at, size - at);
        if (n < 0 && errno == EINTR) {
          continue;
        }
        if (n < 0) {
          return;
        }
        at += static_cast<std::size_t>(n);
      }
      // sent grows by whole chunks, so it is also the pattern index of the next chunk's first
      // byte.
      sent += size;
    }
  });
}

}  // namespace tallowick::bench
