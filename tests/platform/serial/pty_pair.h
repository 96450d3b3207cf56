#pragma once
// A pseudo-terminal pair standing in for a serial device: the program opens
// the slave by its path, the test plays the device on the master.

#include <chrono>
#include <string>
#include <string_view>

namespace tallowick::serial::testing {

class PtyPair {
 public:
  PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair();

  const std::string& slave_path() const { return slave_path_; }
  int master() const { return master_; }

  // The device sends bytes to the program.
  void send(std::string_view bytes) const;
  // What the program has written, once `count` bytes arrived or the time ran out.
  std::string receive(std::size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
  // The device goes away.
  void close_master();

 private:
  int master_ = -1;
  std::string slave_path_;
};

}  // namespace tallowick::serial::testing
