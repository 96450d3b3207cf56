/*
 * Checks that clones of a CancellationToken share one state, so a cancel on any clone shows on all
 * of them while a new token stays unaffected. Also checks that a cancel made on one thread is seen
 * on another.
 */
#include "platform/runtime/cancellation_token.h"

#include <thread>

#include <gtest/gtest.h>

namespace tallowick::runtime {
namespace {

TEST(CancellationToken, ClonesShareOneStateAndNewTokensAreIndependent) {
  CancellationToken token;
  CancellationToken clone = token.clone();
  CancellationToken other;
  EXPECT_FALSE(clone.is_cancelled());

  clone.cancel();
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_TRUE(clone.is_cancelled());
  EXPECT_FALSE(other.is_cancelled());

  CancellationToken moved = std::move(token);  // NOLINT(performance-move-const-arg)
  EXPECT_TRUE(moved.is_cancelled());
  EXPECT_TRUE(token.is_cancelled());  // NOLINT(bugprone-use-after-move): a move copies
}

TEST(CancellationToken, CancelOnOneThreadIsSeenOnAnother) {
  CancellationToken token;
  int payload = 0;
  std::thread watcher([watched = token.clone(), &payload] {
    // The watcher can leave this spin only through the cancel, so a cancel it never saw would hang
    // the join below.
    while (!watched.is_cancelled()) {
      std::this_thread::yield();
    }
    EXPECT_EQ(payload, 42);  // writes before the cancel are visible after it
  });
  payload = 42;
  token.cancel();
  watcher.join();
}

}  // namespace
}  // namespace tallowick::runtime
