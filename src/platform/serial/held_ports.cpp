#include "platform/serial/held_ports.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tallowick::serial {

struct HeldPorts::Record {
  enum class Phase { open, closing };

  // A descriptor to close, with the device whose hold ends once it is closed
  // (none for a hold that had already ended).
  struct Closing {
    int fd;
    std::optional<dev_t> device;
  };

  Record(Close close_port, StartThread start_thread)
      : close(std::move(close_port)), start(std::move(start_thread)) {}

  const Close close;
  const StartThread start;
  std::mutex mutex;
  std::condition_variable released;
  std::map<dev_t, Phase> held;
  // Closes that no thread has taken yet: each close starts a thread that
  // takes closes from here until none is left.
  std::deque<Closing> waiting;
  std::size_t closing = 0;  // closes taken that have not returned yet

  // Runs on a closing thread (or, at the program's end, on the thread that
  // waits for the closes).
  void close_waiting() {
    for (;;) {
      Closing next{};
      {
        std::lock_guard lock(mutex);
        if (waiting.empty()) {
          return;
        }
        next = waiting.front();
        waiting.pop_front();
        ++closing;
      }
      // The exclusive mode belongs to the tty, not to this descriptor: left
      // set, it would keep everyone else out after the close.
      ::ioctl(next.fd, TIOCNXCL);
      close(next.fd);
      {
        std::lock_guard lock(mutex);
        --closing;
        if (next.device) {
          held.erase(*next.device);
        }
      }
      released.notify_all();
    }
  }

  void release(dev_t device) {
    {
      std::lock_guard lock(mutex);
      held.erase(device);
    }
    released.notify_all();
  }

  // Starts a thread for the closes that wait. When none can be started the
  // closes go on waiting, never on the caller's thread: the next close or
  // hold tries again, and their ports stay held meanwhile.
  static void start_closing(const std::shared_ptr<Record>& record) {
    try {
      record->start([record] { record->close_waiting(); });
    } catch (const std::system_error&) {
    }
  }
};

HeldPorts::HeldPorts() : HeldPorts([](int fd) { ::close(fd); }) {}

HeldPorts::HeldPorts(Close close)
    : HeldPorts(std::move(close),
                [](std::function<void()> run) { std::thread(std::move(run)).detach(); }) {}

HeldPorts::HeldPorts(Close close, StartThread start)
    : record_(std::make_shared<Record>(std::move(close), std::move(start))) {}

std::optional<HeldPorts::Hold> HeldPorts::hold(dev_t device) {
  bool closes_wait = false;
  {
    std::lock_guard lock(record_->mutex);
    closes_wait = !record_->waiting.empty();
  }
  if (closes_wait) {
    Record::start_closing(record_);
  }
  std::unique_lock lock(record_->mutex);
  const auto free_or_open = [&] {
    const auto it = record_->held.find(device);
    return it == record_->held.end() || it->second == Record::Phase::open;
  };
  record_->released.wait_for(lock, kCloseGrace, free_or_open);
  if (!record_->held.emplace(device, Record::Phase::open).second) {
    return std::nullopt;
  }
  return Hold(record_, device);
}

void HeldPorts::wait_until_all_closed() {
  std::unique_lock lock(record_->mutex);
  for (;;) {
    if (!record_->waiting.empty()) {
      lock.unlock();
      record_->close_waiting();
      lock.lock();
    } else if (record_->held.empty() && record_->closing == 0) {
      return;
    } else {
      record_->released.wait(lock);
    }
  }
}

HeldPorts::Hold::Hold(std::shared_ptr<Record> record, dev_t device)
    : record_(std::move(record)), device_(device), holds_(true) {}

// The record is shared, not moved: the moved-from hold still needs it to
// close a descriptor (see close_later).
HeldPorts::Hold::Hold(Hold&& other) noexcept
    : record_(other.record_),  // NOLINT(performance-move-constructor-init)
      device_(other.device_),
      holds_(std::exchange(other.holds_, false)) {}

HeldPorts::Hold& HeldPorts::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    end();
    record_ = other.record_;
    device_ = other.device_;
    holds_ = std::exchange(other.holds_, false);
  }
  return *this;
}

HeldPorts::Hold::~Hold() {
  end();
}

void HeldPorts::Hold::end() noexcept {
  if (std::exchange(holds_, false)) {
    record_->release(device_);
  }
}

void HeldPorts::Hold::close_later(int fd) && {
  Record::Closing closing{fd, std::nullopt};
  {
    std::lock_guard lock(record_->mutex);
    if (std::exchange(holds_, false)) {
      record_->held[device_] = Record::Phase::closing;
      closing.device = device_;
    }
    record_->waiting.push_back(closing);
  }
  Record::start_closing(record_);
}

}  // namespace tallowick::serial
