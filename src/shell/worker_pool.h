#pragma once
// The shell's worker threads, for plugin work that must not hold up the
// main loop (downloads, for example).

#include <cstddef>
#include <functional>
#include <memory>

namespace tallowick::shell {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();  // drops waiting tasks, waits for the running ones
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> task);

 private:
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

}  // namespace tallowick::shell
