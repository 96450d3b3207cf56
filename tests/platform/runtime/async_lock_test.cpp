/*
 * Exercises AsyncLock, which owns its value and hands it out through guards, from coroutine tasks
 * on a four-worker Runtime while the test thread polls with eventually. Waiters write their names
 * into the locked vector, so its final contents show the order in which the lock was granted. The
 * last test mixes unlimited, time-limited and try_lock requests with aborts, and checks that the
 * section is never shared and that every grant is released in the end.
 */
#include "platform/runtime/async_lock.h"

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/runtime/runtime.h"
#include "test_support.h"

namespace tallowick::runtime {
namespace {

using namespace testing;
using Log = AsyncLock<std::vector<std::string>>;

// Takes the lock without limit and writes `name` into the value.
asio::awaitable<void> take_and_record(std::shared_ptr<Log> lock, std::string name) {
  auto guard = co_await lock->lock();
  guard->push_back(name);
}

// Asks for the lock with a limit; records `name` if granted.
asio::awaitable<void> take_for_and_record(std::shared_ptr<Log> lock, std::string name,
                                          Duration limit, std::shared_ptr<bool> timed_out) {
  // An empty optional means the limit ran out. The flag is written on both outcomes, so its
  // starting value survives only if the coroutine never gets this far.
  auto guard = co_await lock->lock_for(limit);
  *timed_out = !guard.has_value();
  if (guard) {
    (*guard)->push_back(name);
  }
}

TEST(AsyncLock, ServesWaitersInArrivalOrderPassingOverTimedOutAndAbortedOnes) {
  auto lock = std::make_shared<Log>();
  Runtime runtime(4);
  auto holder = lock->try_lock();
  ASSERT_TRUE(holder);

  // One strand starts the waiters one after the other, so each is queued
  // before the next one asks.
  auto strand = runtime.make_strand();
  auto b_timed_out = std::make_shared<bool>(false);
  // Starts true, so a false after the release proves that d really got the lock rather than never
  // running.
  auto d_timed_out = std::make_shared<bool>(true);
  JoinHandle a = runtime.spawn(strand, take_and_record(lock, "a"));
  JoinHandle b = runtime.spawn(strand, take_for_and_record(lock, "b", 30ms, b_timed_out));
  JoinHandle c = runtime.spawn(strand, take_and_record(lock, "c"));
  JoinHandle d = runtime.spawn(strand, take_for_and_record(lock, "d", 1h, d_timed_out));
  JoinHandle e = runtime.spawn(strand, take_and_record(lock, "e"));

  // b's 30ms limit runs out while the holder still has the lock, and c is then aborted while
  // queued, which leaves a, d and e waiting.
  ASSERT_TRUE(eventually([&] { return b.is_finished(); }));
  EXPECT_TRUE(*b_timed_out);
  c.abort();
  ASSERT_TRUE(eventually([&] { return c.is_finished(); }));
  EXPECT_EQ(lock->waiting(), 3u);

  // Releasing passes the lock down the queue in arrival order, skipping the timed-out b and the
  // aborted c, so the vector ends as a, d, e.
  holder.reset();
  ASSERT_TRUE(eventually([&] { return a.is_finished() && d.is_finished() && e.is_finished(); }));
  EXPECT_FALSE(*d_timed_out);
  EXPECT_EQ(run_blocking(runtime, c.join()), JoinStatus::aborted);
  auto after = lock->try_lock();
  ASSERT_TRUE(after);
  EXPECT_EQ(**after, (std::vector<std::string>{"a", "d", "e"}));
}

TEST(AsyncLock, ReleaseHandsTheLockToTheOldestWaiterBeforeAnyNewcomer) {
  auto lock = std::make_shared<Log>();
  Runtime runtime(4);
  auto holder = lock->try_lock();
  ASSERT_TRUE(holder);
  JoinHandle waiter = runtime.spawn(take_and_record(lock, "waiter"));
  ASSERT_TRUE(eventually([&] { return lock->waiting() == 1; }));

  holder.reset();
  // Handed over, not freed: a newcomer cannot take it in between.
  auto newcomer = lock->try_lock();
  if (newcomer) {
    EXPECT_EQ((*newcomer)->size(), 1u) << "the newcomer overtook the waiter";
  }
  newcomer.reset();

  ASSERT_TRUE(eventually([&] { return waiter.is_finished(); }));
  auto after = lock->try_lock();
  ASSERT_TRUE(after);
  EXPECT_EQ(**after, std::vector<std::string>{"waiter"});
}

asio::awaitable<void> hold_forever(std::shared_ptr<Log> lock, std::atomic<bool>& holding,
                                   std::atomic<bool>& unwound) {
  // Declared before the guard, so the sentinel is destroyed last and its flag shows that the whole
  // frame, guard included, has unwound.
  Sentinel sentinel(unwound);
  auto guard = co_await lock->lock();
  holding = true;
  co_await sleep_for(1h);
}

TEST(AsyncLock, AnAbortedHolderReleasesTheLockToTheNextWaiter) {
  auto lock = std::make_shared<Log>();
  std::atomic<bool> holding = false;
  std::atomic<bool> unwound = false;
  Runtime runtime(4);
  JoinHandle holder = runtime.spawn(hold_forever(lock, holding, unwound));
  ASSERT_TRUE(eventually([&] { return holding.load(); }));
  JoinHandle waiter = runtime.spawn(take_and_record(lock, "waiter"));
  ASSERT_TRUE(eventually([&] { return lock->waiting() == 1; }));

  // Aborting the sleeping holder must destroy its frame, and with it the guard, which passes the
  // lock to the queued waiter.
  holder.abort();
  ASSERT_TRUE(eventually([&] { return waiter.is_finished() && holder.is_finished(); }));
  EXPECT_TRUE(unwound);
  EXPECT_EQ(run_blocking(runtime, holder.join()), JoinStatus::aborted);
  EXPECT_EQ(run_blocking(runtime, waiter.join()), JoinStatus::completed);
  EXPECT_TRUE(lock->try_lock());
}

// Counts entries into the critical section and checks that it is never shared.
struct Section {
  int entries = 0;
  // Set while a task is inside; finding it already set on entry means two tasks shared the
  // section.
  bool occupied = false;
};

asio::awaitable<void> contend(std::shared_ptr<AsyncLock<Section>> lock, unsigned seed, int rounds,
                              std::shared_ptr<std::atomic<int>> granted,
                              std::shared_ptr<std::atomic<bool>> overlap) {
  std::minstd_rand random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::optional<AsyncLock<Section>::Guard> guard;
    // Each round asks in one of three ways: unlimited, limited to 0 to 299 microseconds, or
    // try_lock. The last two may come back empty.
    switch (random() % 3) {
      case 0: {
        auto taken = co_await lock->lock();
        guard.emplace(std::move(taken));
        break;
      }
      case 1: {
        auto timed = co_await lock->lock_for(std::chrono::microseconds(random() % 300));
        if (timed) {
          guard.emplace(std::move(*timed));
        }
        break;
      }
      default:
        guard = lock->try_lock();
        break;
    }
    if (!guard) {
      continue;
    }
    if ((*guard)->occupied) {
      *overlap = true;
    }
    (*guard)->occupied = true;
    ++(*guard)->entries;
    ++*granted;
    // Half the time the task yields while still inside, so other tasks get to run against an
    // occupied section.
    if (random() % 2) {
      co_await asio::post(asio::use_awaitable);
    }
    (*guard)->occupied = false;
  }
}

TEST(AsyncLock, StaysExclusiveAndLosesNoHandOverUnderRacingLimitsAndAborts) {
  auto lock = std::make_shared<AsyncLock<Section>>();
  auto granted = std::make_shared<std::atomic<int>>(0);
  auto overlap = std::make_shared<std::atomic<bool>>(false);
  Runtime runtime(4);
  std::vector<JoinHandle> workers;
  std::vector<JoinHandle> victims;
  for (unsigned i = 0; i < 6; ++i) {
    workers.push_back(runtime.spawn(contend(lock, i, 300, granted, overlap)));
    // Victims get a million rounds so they are still contending when aborted; seeds from 100 up
    // keep their choices apart from the workers'.
    victims.push_back(runtime.spawn(contend(lock, 100 + i, 1'000'000, granted, overlap)));
  }
  for (auto& victim : victims) {
    std::this_thread::sleep_for(1ms);
    victim.abort();
  }
  ASSERT_TRUE(eventually([&] {
    for (auto& handle : workers) {
      if (!handle.is_finished()) return false;
    }
    for (auto& handle : victims) {
      if (!handle.is_finished()) return false;
    }
    return true;
  }));
  for (auto& handle : workers) {
    EXPECT_EQ(run_blocking(runtime, handle.join()), JoinStatus::completed);
  }
  EXPECT_FALSE(*overlap);
  auto after = lock->try_lock();
  ASSERT_TRUE(after) << "a hand-over was lost";
  // entries is protected only by the lock while granted is atomic, so equal counts show that no
  // two increments of entries overlapped.
  EXPECT_EQ((*after)->entries, granted->load());
  EXPECT_EQ(lock->waiting(), 0u);
}

}  // namespace
}  // namespace tallowick::runtime
