#pragma once
// The runtime's list of live tasks, so that shutting down can abort them all.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tallowick::runtime::detail {

class TaskState;

class TaskRegistry {
 public:
  std::uint64_t next_id();
  // Records a live task. False once shutdown has begun: the caller aborts it.
  bool add(const std::shared_ptr<TaskState>& task);
  void remove(std::uint64_t id);
  // Aborts every live task and every task added from now on.
  void abort_all();

 private:
  std::mutex mutex_;
  std::uint64_t last_id_ = 0;
  bool shutting_down_ = false;
  std::unordered_map<std::uint64_t, std::weak_ptr<TaskState>> tasks_;
};

}  // namespace tallowick::runtime::detail
