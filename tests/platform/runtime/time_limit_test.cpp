/*
 * Tests with_timeout over asio operations and over coroutines, where an empty Timed result means
 * the limit ran out. A scripted, timer-driven read checks that a result the operation produced
 * wins over the time-out. Socket reads check that no byte is lost under repeated cancellation or
 * when a read completes just after expiry. Lock tests check that an abandoned coroutine is
 * unwound, leaves the lock queue and releases what it held.
 */
#include "platform/runtime/time_limit.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/buffer.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

#include "platform/runtime/async_lock.h"
#include "platform/runtime/runtime.h"
#include "test_support.h"

namespace tallowick::runtime {
namespace {

using namespace testing;
using ReadResult = std::tuple<std::error_code, std::size_t>;

// A read-like operation that completes with `result` after `delay`; it stops
// early with operation_aborted when cancelled, unless `deaf`.
struct ScriptedRead {
  Duration delay;
  ReadResult result;
  // A deaf read installs no cancellation handler, so it runs until its delay even after
  // with_timeout has cancelled it.
  bool deaf;
};

template <typename Token>
auto async_scripted_read(asio::any_io_executor executor, ScriptedRead script, Token&& token) {
  return asio::async_initiate<Token, void(std::error_code, std::size_t)>(
      [](auto handler, const asio::any_io_executor& ex, ScriptedRead s) {
        // Shared, because both the cancellation handler and the completion capture it; it lives
        // until the last of them is gone.
        auto timer = std::make_shared<asio::steady_timer>(ex, s.delay);
        auto slot = asio::get_associated_cancellation_slot(handler);
        // When cancelled, the timer completes with an error, and the handler then reports that
        // error with zero bytes.
        if (!s.deaf && slot.is_connected()) {
          slot.assign([timer](asio::cancellation_type_t) { timer->cancel(); });
        }
        timer->async_wait([timer, s, handler = std::move(handler)](std::error_code ec) mutable {
          if (ec) {
            std::move(handler)(ec, std::size_t{0});
          } else {
            // std::apply expands the scripted error and byte count into the handler's two
            // arguments.
            std::apply(std::move(handler), s.result);
          }
        });
      },
      token, std::move(executor), script);
}

asio::awaitable<Timed<ReadResult>> scripted_read_under(Duration limit, ScriptedRead script) {
  auto executor = co_await asio::this_coro::executor;
  // The deferred token hands the operation to with_timeout unstarted, so with_timeout starts it
  // and can cancel it.
  auto result = co_await with_timeout(limit, async_scripted_read(executor, script, deferred));
  co_return result;
}

TEST(WithTimeout, AnOperationKeepsItsOwnResultWheneverItProducedOne) {
  const std::error_code aborted = asio::error::operation_aborted;
  const std::error_code io_error(EIO, std::generic_category());
  struct Case {
    std::string name;
    Duration limit;
    ScriptedRead script;
    bool expect_timed_out;
  };
  // Only the second read listens to cancellation and outlasts its limit, so only it may time out.
  // The deaf reads finish about 35ms after their 5ms limit, with bytes, with an abort code
  // carrying 4 bytes, or with an I/O error, and each result must come back exactly as produced.
  const std::vector<Case> cases = {
      {"ends before the limit", 1h, {0ms, {std::error_code(), 3}, false}, false},
      {"cancelled by the limit", 5ms, {1h, {std::error_code(), 3}, false}, true},
      {"bytes arrive as the time runs out", 5ms, {40ms, {std::error_code(), 7}, true}, false},
      {"bytes taken before the cancel took hold", 5ms, {40ms, {aborted, 4}, true}, false},
      {"fails on its own as the time runs out", 5ms, {40ms, {io_error, 0}, true}, false},
  };
  Runtime runtime(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Timed<ReadResult> result = run_blocking(runtime, scripted_read_under(c.limit, c.script));
    ASSERT_EQ(!result.has_value(), c.expect_timed_out);
    if (result) {
      EXPECT_EQ(*result, c.script.result);
    }
  }
}

// Reads `total` bytes with a short, varying limit on every read.
asio::awaitable<std::vector<std::uint8_t>> read_all(int fd, std::size_t total,
                                                    std::shared_ptr<int> timeouts) {
  // The stream takes ownership of fd and closes it when destroyed, which is why the test closes
  // only sockets[1] itself.
  asio::posix::stream_descriptor stream(co_await asio::this_coro::executor, fd);
  std::minstd_rand random(7);
  std::vector<std::uint8_t> received;
  std::array<std::uint8_t, 64> buffer{};
  while (received.size() < total) {
    // A limit between 20 and 419 microseconds, short enough to run out often between the writer's
    // chunks.
    auto limit = std::chrono::microseconds(20 + random() % 400);
    auto read =
        co_await with_timeout(limit, stream.async_read_some(asio::buffer(buffer), deferred));
    if (!read) {
      ++*timeouts;
      continue;
    }
    auto [ec, n] = *read;
    // An error or a zero-byte read means the writer's end is closed, so the loop stops with
    // whatever arrived.
    if (ec || n == 0) {
      break;
    }
    received.insert(received.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
  }
  co_return received;
}

TEST(WithTimeout, AReadCancelledOverAndOverWhileBytesTrickleInLosesNoByte) {
  std::array<int, 2> sockets{};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets.data()), 0);
  std::vector<std::uint8_t> sent(6000);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // A pattern that varies with position, so a dropped or reordered byte changes the comparison
    // at the end.
    sent[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  }

  std::thread writer([&] {
    std::minstd_rand random(11);
    std::size_t offset = 0;
    while (offset < sent.size()) {
      // Chunks of 1 to 9 bytes, clamped to what is left, with pauses of up to 249 microseconds, so
      // bytes trickle in across many timed-out reads.
      std::size_t chunk = std::min<std::size_t>(1 + random() % 9, sent.size() - offset);
      ssize_t written = ::write(sockets[1], sent.data() + offset, chunk);
      if (written <= 0) {
        return;
      }
      offset += static_cast<std::size_t>(written);
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 250));
    }
  });
  auto timeouts = std::make_shared<int>(0);
  Runtime runtime(4);
  std::vector<std::uint8_t> received =
      run_blocking(runtime, read_all(sockets[0], sent.size(), timeouts));
  writer.join();
  ::close(sockets[1]);

  EXPECT_EQ(received, sent);
  EXPECT_GT(*timeouts, 0) << "the limit never ran out: the test proved nothing";
}

asio::awaitable<Timed<ReadResult>> read_once(asio::posix::stream_descriptor& stream,
                                             asio::mutable_buffer buffer, Duration limit,
                                             std::atomic<bool>& waiting) {
  waiting = true;
  auto read = co_await with_timeout(limit, stream.async_read_some(buffer, deferred));
  co_return read;
}

TEST(WithTimeout, AReadThatTookBytesJustAfterTheTimeRanOutHandsThemOver) {
  std::array<int, 2> sockets{};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets.data()), 0);
  Runtime runtime(2);
  auto strand = runtime.make_strand();
  asio::posix::stream_descriptor stream(strand, sockets[0]);
  std::array<char, 16> buffer{};
  std::atomic<bool> waiting = false;
  auto promise = std::make_shared<std::promise<Timed<ReadResult>>>();
  auto result = promise->get_future();
  runtime.spawn(strand, fulfil(read_once(stream, asio::buffer(buffer), 30ms, waiting), promise));
  ASSERT_TRUE(eventually([&] { return waiting.load(); }));

  // Keep the reader's strand busy while the time runs out and then bytes
  // arrive: the expiry and the finished read queue up behind each other.
  asio::post(strand, [] { std::this_thread::sleep_for(150ms); });
  // At 70ms the 30ms limit has long expired, but the strand stays blocked until about 150ms. The
  // expiry and the read that this write completes therefore both wait in the strand's queue and
  // run back to back.
  std::this_thread::sleep_for(70ms);
  ASSERT_EQ(::write(sockets[1], "abc", 3), 3);

  ASSERT_EQ(result.wait_for(kLiveness), std::future_status::ready);
  Timed<ReadResult> read = result.get();
  ASSERT_TRUE(read) << "the bytes were dropped with the time-out";
  auto [error, count] = *read;
  EXPECT_FALSE(error);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::string(buffer.data(), 3), "abc");
  ::close(sockets[1]);
}

asio::awaitable<int> answer_soon() {
  co_await sleep_for(1ms);
  co_return 42;
}

asio::awaitable<Timed<int>> answer_under(Duration limit) {
  co_return co_await with_timeout(limit, answer_soon());
}

TEST(WithTimeout, ACoroutineThatEndsInTimeGivesItsResult) {
  Runtime runtime(2);
  Timed<int> result = run_blocking(runtime, answer_under(1h));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 42);
}

asio::awaitable<void> lock_then_linger(std::shared_ptr<AsyncLock<int>> lock,
                                       std::atomic<bool>& unwound) {
  Sentinel sentinel(unwound);
  auto guard = co_await lock->lock();
  ++*guard;
  co_await sleep_for(1h);
}

asio::awaitable<bool> lock_then_linger_under(Duration limit, std::shared_ptr<AsyncLock<int>> lock,
                                             std::atomic<bool>& unwound) {
  Timed<void> done = co_await with_timeout(limit, lock_then_linger(lock, unwound));
  co_return done.has_value();
}

TEST(WithTimeout, AnAbandonedCoroutineLeavesTheLockQueue) {
  auto lock = std::make_shared<AsyncLock<int>>(0);
  std::atomic<bool> unwound = false;
  Runtime runtime(4);
  auto hold = lock->try_lock();
  // The test holds the lock, so the coroutine is still queued when its 20ms limit runs out and the
  // coroutine is abandoned.
  EXPECT_FALSE(run_blocking(runtime, lock_then_linger_under(20ms, lock, unwound)));
  EXPECT_TRUE(unwound);
  EXPECT_EQ(lock->waiting(), 0u);
  hold.reset();
  auto after = lock->try_lock();
  ASSERT_TRUE(after) << "the lock went to the abandoned request";
  // The abandoned request never got the lock, so the value was never incremented.
  EXPECT_EQ(**after, 0);
}

TEST(WithTimeout, AnAbandonedCoroutineReleasesTheLockItHeld) {
  auto lock = std::make_shared<AsyncLock<int>>(0);
  std::atomic<bool> unwound = false;
  Runtime runtime(4);
  // Here the lock is free, so the coroutine takes it, increments to 1 and sleeps; abandoning it
  // destroys the guard and frees the lock.
  EXPECT_FALSE(run_blocking(runtime, lock_then_linger_under(20ms, lock, unwound)));
  EXPECT_TRUE(unwound);
  auto after = lock->try_lock();
  ASSERT_TRUE(after);
  EXPECT_EQ(**after, 1);
}

}  // namespace
}  // namespace tallowick::runtime
