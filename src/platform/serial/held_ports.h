#pragma once
// The ports this program holds, each from its open until its close has
// really finished.
//
// The last close of a tty waits until the output still queued has left
// (up to the driver's closing wait, 30 s by default), so a port is closed on
// a thread of its own, never on the caller's. Meanwhile the port stays held:
// opening it again is refused as busy instead of handing out a port that is
// half closed. Nothing is flushed: bytes that were accepted still go out.
//
//   HeldPorts held;                              // one record per program
//   auto hold = held.hold(device_number);        // none: busy
//   std::move(*hold).close_later(fd);            // held until the close ends
//
// Copies share one record; the record lives as long as any copy or hold.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tallowick::serial {

class HeldPorts {
  struct Record;

 public:
  // How a held port's descriptor is closed: ::close, unless a test stands in
  // for a driver whose close blocks.
  using Close = std::function<void(int fd)>;
  // How a close gets a thread of its own: a detached std::thread, unless a
  // test stands in for a system that has none to give (it then throws
  // std::system_error, as std::thread does).
  using StartThread = std::function<void(std::function<void()> run)>;

  // A port that closes while another open asks for it is waited for this
  // long before the open is refused: a close that has nothing left to send
  // ends well within it.
  static constexpr std::chrono::milliseconds kCloseGrace{500};

  HeldPorts();
  explicit HeldPorts(Close close);
  HeldPorts(Close close, StartThread start);

  // One held device. Dropping it ends the hold at once (for a descriptor
  // that is already closed); `close_later` ends it once the descriptor's
  // close has finished. A moved-from hold holds nothing.
  class Hold {
   public:
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();

    dev_t device() const { return device_; }

    // Clears the tty's exclusive mode and closes `fd`, the held device's
    // descriptor, on a thread of its own, never on the caller's: when no
    // thread can be started, the close waits until a later close or hold
    // gets one. The hold ends when the close has returned. A moved-from
    // hold still closes `fd`.
    void close_later(int fd) &&;

   private:
    friend class HeldPorts;
    Hold(std::shared_ptr<Record> record, dev_t device);
    void end() noexcept;

    std::shared_ptr<Record> record_;  // kept when moved from, for close_later
    dev_t device_ = 0;
    bool holds_ = false;
  };

  // Holds the character device `device` (its device number). None while the
  // program holds it already; for a port that is closing, only once it has
  // waited up to `kCloseGrace` for the close to end. May block that long.
  std::optional<Hold> hold(dev_t device);

  // Waits until the program holds no port and every close has returned,
  // for the end of the program: a close cut short by the process's end
  // would leave the tty in exclusive mode, which keeps everyone else out.
  // Closes that no thread has taken run on the calling thread meanwhile.
  // Blocks as long as the closes take, and while any port stays open.
  void wait_until_all_closed();

 private:
  std::shared_ptr<Record> record_;
};

}  // namespace tallowick::serial
