#pragma once
// A pseudo-terminal whose master side floods the program's side.

#include <cstdint>
#include <string>
#include <thread>

namespace tallowick::bench {

class PseudoTerminal {
 public:
  PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  const std::string& path() const { return path_; }

  // Writes `count` pattern bytes to the master as fast as the tty takes
  // them, on a thread of its own.
  std::thread flood(std::uint64_t count) const;

 private:
  int master_ = -1;
  std::string path_;
};

}  // namespace tallowick::bench
