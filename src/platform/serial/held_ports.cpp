#include "platform/serial/held_ports.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tallowick::serial {

struct HeldPorts::Record {
  enum class Phase { open, closing };

  explicit Record(Close close_port) : close(std::move(close_port)) {}

  const Close close;
  std::mutex mutex;
  std::condition_variable released;
  std::map<dev_t, Phase> held;

  void release(dev_t device) {
    {
      std::lock_guard lock(mutex);
      held.erase(device);
    }
    released.notify_all();
  }
};

HeldPorts::HeldPorts() : HeldPorts([](int fd) { ::close(fd); }) {}

HeldPorts::HeldPorts(Close close) : record_(std::make_shared<Record>(std::move(close))) {}

std::optional<HeldPorts::Hold> HeldPorts::hold(dev_t device) {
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

HeldPorts::Hold::Hold(std::shared_ptr<Record> record, dev_t device)
    : record_(std::move(record)), device_(device) {}

HeldPorts::Hold::Hold(Hold&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)), device_(other.device_) {}

HeldPorts::Hold& HeldPorts::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    end();
    record_ = std::exchange(other.record_, nullptr);
    device_ = other.device_;
  }
  return *this;
}

HeldPorts::Hold::~Hold() {
  end();
}

void HeldPorts::Hold::end() noexcept {
  if (auto record = std::exchange(record_, nullptr)) {
    record->release(device_);
  }
}

void HeldPorts::Hold::close_later(int fd) && {
  auto record = std::exchange(record_, nullptr);
  if (!record) {
    return;
  }
  const dev_t device = device_;
  {
    std::lock_guard lock(record->mutex);
    record->held[device] = Record::Phase::closing;
  }
  auto close = [record, device, fd] {
    // The exclusive mode belongs to the tty, not to this descriptor: left
    // set, it would keep everyone else out after the close.
    ::ioctl(fd, TIOCNXCL);
    record->close(fd);
    record->release(device);
  };
  try {
    std::thread(close).detach();
  } catch (const std::system_error&) {
    close();
  }
}

}  // namespace tallowick::serial
