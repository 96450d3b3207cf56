#pragma once
// A pseudo-terminal standing in for a serial device: the program opens the
// slave by its path, the test or benchmark plays the device on the master.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tallowick::test_support {

class PseudoTerminal {
 public:
  PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  // The slave side, which the program opens.
  const std::string& path() const { return path_; }

  // The device sends bytes to the program (blocks while the tty is full).
  void send(std::string_view bytes) const;
  // What the program wrote, once `count` bytes arrived or the time ran out.
  std::string receive(std::size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Everything the program wrote so far, without waiting for more.
  std::string drain() const;
  // The device goes away.
  void unplug();

 private:
  int master_ = -1;
  std::string path_;
};

}  // namespace tallowick::test_support
