/*
 * Snapshots wall time and the process's user-plus-system CPU time when constructed. The elapsed
 * methods subtract those snapshots from fresh readings, so one object measures one span that
 * starts at its creation.
 */
#pragma once
// Wall time and the process's CPU time (all threads), for the figures.

#include <sys/resource.h>

#include <chrono>

namespace tallowick::bench {

struct ProcessClock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  // Calls a static member that is defined further down; member initializers run at construction,
  // so the order within the class does not matter.
  double cpu_seconds = process_cpu_seconds();

  static double process_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    // The process's CPU time is user time plus system time, summed over all threads.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }

  double wall_elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  }
  double cpu_elapsed() const { return process_cpu_seconds() - cpu_seconds; }
};

}  // namespace tallowick::bench
