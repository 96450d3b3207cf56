#pragma once
// The asynchronous task runtime: a pool of worker threads running tasks.
//
//   Runtime runtime(4);
//   JoinHandle handle = runtime.spawn(some_task(args));   // its own strand
//   auto strand = runtime.make_strand();
//   auto port = serial::attach_port(std::move(opened), strand);  // I/O on the strand
//   JoinHandle reader = runtime.spawn(strand, reader_task(...));
//
// Each task runs on a strand of its own (or the one it is given), so that a
// task never runs on two threads at once and aborts reach it only between
// its steps. Destroying the runtime aborts every task still alive, waits for
// them to unwind and joins the threads; it must not run on a worker thread.

#include <cstddef>
#include <thread>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include "platform/runtime/detail/task_registry.h"
#include "platform/runtime/join_handle.h"

namespace tallowick::runtime {

class Runtime {
 public:
  using Strand = asio::strand<asio::io_context::executor_type>;

  // One thread per processor by default.
  explicit Runtime(std::size_t worker_threads = default_worker_threads());
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  static std::size_t default_worker_threads();

  asio::io_context::executor_type executor() { return context_.get_executor(); }
  Strand make_strand();

  // Starts `task` on a new strand. An exception that ends the task is kept
  // as its outcome (`failed`), never thrown on a worker thread.
  JoinHandle spawn(asio::awaitable<void> task);
  // Starts `task` on `strand`, e.g. the strand its I/O objects use.
  JoinHandle spawn(const Strand& strand, asio::awaitable<void> task);

 private:
  detail::TaskRegistry registry_;
  asio::io_context context_;
  asio::any_io_executor work_;  // keeps the workers running while idle
  std::vector<std::thread> workers_;
};

}  // namespace tallowick::runtime
