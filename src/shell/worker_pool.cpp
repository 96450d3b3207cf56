#include "shell/worker_pool.h"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace tallowick::shell {

struct WorkerPool::Pool {
  explicit Pool(std::size_t threads) : pool(threads) {}
  asio::thread_pool pool;
};

WorkerPool::WorkerPool(std::size_t threads) : pool_(std::make_unique<Pool>(threads)) {}

WorkerPool::~WorkerPool() {
  pool_->pool.stop();
  pool_->pool.join();
}

void WorkerPool::spawn(std::function<void()> task) {
  asio::post(pool_->pool, [task = std::move(task)]() noexcept {
    try {
      task();
    } catch (...) {
      // A task's failure is the task's to report; it never ends the process.
    }
  });
}

}  // namespace tallowick::shell
