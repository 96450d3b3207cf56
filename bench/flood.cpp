/*
 * Starts a thread that sends `count` pattern bytes to the device side of `pty` in 64 KiB chunks,
 * each chunk indexed by how many bytes were already sent, until everything is out or a send
 * throws.
 */
#include "flood.h"

#include <algorithm>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "byte_pattern.h"

namespace tallowick::bench {

std::thread flood(const test_support::PseudoTerminal& pty, std::uint64_t count) {
  return std::thread([&pty, count] {
    std::vector<std::uint8_t> chunk(std::size_t{64} * 1024);
    std::uint64_t sent = 0;
    try {
      while (sent < count) {
        // The last chunk is cut to what remains: with a count of 100,000, the thread sends 65,536
        // bytes and then 34,464.
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), count - sent));
        fill_pattern(std::span(chunk).first(size), sent);
        pty.send(std::string_view(reinterpret_cast<const char*>(chunk.data()), size));
        sent += size;
      }
    } catch (const std::exception&) {
      // The program's side went away: the benchmark counts what is missing.
    }
  });
}

}  // namespace tallowick::bench
