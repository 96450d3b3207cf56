// The device's end of the line at a set pace: writes a counter pattern into
// the pseudo-terminal's master in chunks of a set size at a set rate, as a
// USB serial adapter hands on what it receives. It writes to the very master
// that the end-to-end suite's device helper holds, taken from that process
// with pidfd_getfd, so that nothing sits between the schedule and the line.
//
//   paced_writer <pid> <fd> <pts number>
//
// Commands on standard input, one a line, each answered by one line on
// standard output, "done <first_us> <end_us> <bytes> <writes> <max_late_us>
// <max_write_us>" or "error <text>": the wall clock just before the first
// write and just after the last one returned (microseconds since the epoch),
// how late the latest write started, and the longest a write took (long when
// the line is full because the program does not read).
//   write <position> <count>                       one write, at once
//   pace <position> <bytes/s> <chunk> <seconds>    chunk after chunk on schedule
//
// The byte at position p is byte p % 4 (little-endian) of the 32-bit word
// (p / 4) * 0x9E3779B1: any seven consecutive bytes tell their position.
#define _GNU_SOURCE
#include <errno.h>
#include <inttypes.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { kMaxChunk = 65536 };

static uint8_t pattern_byte(uint64_t position) {
  uint32_t word = (uint32_t)(position >> 2) * 0x9E3779B1u;
  return (uint8_t)(word >> (8 * (position & 3)));
}

static int64_t now_ns(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static int write_all(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    bytes += written;
    count -= (size_t)written;
  }
  return 0;
}

// The master the helper process holds, checked to be the line's own.
static int take_master(pid_t pid, int fd, unsigned pts) {
  int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
  if (pidfd < 0) {
    fprintf(stderr, "paced_writer: pidfd_open(%d): %s\n", (int)pid, strerror(errno));
    return -1;
  }
  int master = (int)syscall(SYS_pidfd_getfd, pidfd, fd, 0);
  close(pidfd);
  if (master < 0) {
    fprintf(stderr, "paced_writer: pidfd_getfd(%d): %s\n", fd, strerror(errno));
    return -1;
  }
  unsigned number = 0;
  if (ioctl(master, TIOCGPTN, &number) != 0 || number != pts) {
    fprintf(stderr, "paced_writer: fd %d of %d is not the master of /dev/pts/%u\n", fd, (int)pid,
            pts);
    close(master);
    return -1;
  }
  return master;
}

// Writes `count` chunks of `chunk` bytes from `position` on, chunk k due at
// k * chunk / rate seconds after the start; a late chunk goes at once, so
// that the rate over the whole run holds.
static int pace(int master, uint64_t position, uint64_t rate, size_t chunk, uint64_t count) {
  static uint8_t buffer[kMaxChunk];
  int64_t start = now_ns(CLOCK_MONOTONIC);
  int64_t first_us = now_ns(CLOCK_REALTIME) / 1000;
  int64_t max_late = 0;
  int64_t max_write = 0;
  for (uint64_t k = 0; k < count; ++k) {
    struct timespec due_at;
    int64_t due = start + (int64_t)(k * chunk * 1000000000ull / rate);
    due_at.tv_sec = due / 1000000000;
    due_at.tv_nsec = due % 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due_at, NULL) == EINTR) {
    }
    for (size_t i = 0; i < chunk; ++i) buffer[i] = pattern_byte(position + i);
    int64_t before = now_ns(CLOCK_MONOTONIC);
    if (before - due > max_late) max_late = before - due;
    if (write_all(master, buffer, chunk) != 0) {
      printf("error write: %s\n", strerror(errno));
      return -1;
    }
    int64_t took = now_ns(CLOCK_MONOTONIC) - before;
    if (took > max_write) max_write = took;
    position += chunk;
  }
  int64_t end_us = now_ns(CLOCK_REALTIME) / 1000;
  printf("done %" PRId64 " %" PRId64 " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 "\n", first_us,
         end_us, count * chunk, count, max_late / 1000, max_write / 1000);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: paced_writer <pid> <fd> <pts number>\n");
    return 2;
  }
  int master = take_master((pid_t)atoi(argv[1]), atoi(argv[2]), (unsigned)atoi(argv[3]));
  if (master < 0) return 1;
  // The schedule is the device's: wake-ups to the microsecond, and ahead of
  // the builds that share the machine (the writer sleeps nearly all the time).
  prctl(PR_SET_TIMERSLACK, 1UL);
  struct sched_param priority = {.sched_priority = 1};
  if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
    fprintf(stderr, "paced_writer: no real-time priority (%s); pacing may jitter\n",
            strerror(errno));
  }
  setvbuf(stdout, NULL, _IOLBF, 0);

  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    uint64_t position = 0, rate = 0, seconds = 0, count = 0;
    size_t chunk = 0;
    int ok;
    if (sscanf(line, "write %" SCNu64 " %zu", &position, &chunk) == 2 && chunk > 0 &&
        chunk <= kMaxChunk) {
      ok = pace(master, position, 1, chunk, 1);
    } else if (sscanf(line, "pace %" SCNu64 " %" SCNu64 " %zu %" SCNu64, &position, &rate, &chunk,
                      &seconds) == 4 &&
               rate > 0 && chunk > 0 && chunk <= kMaxChunk && rate * seconds % chunk == 0) {
      count = rate * seconds / chunk;
      ok = pace(master, position, rate, chunk, count);
    } else {
      printf("error bad command: %s", line);
      continue;
    }
    if (ok != 0) return 1;
  }
  return 0;
}
