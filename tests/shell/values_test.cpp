#include <gtest/gtest.h>

#include <compare>
#include <utility>
#include <vector>

#include "shell/core/semver.h"
#include "shell/core/url.h"
#include "shell/plugins/managed_state.h"

namespace tallowick::shell {
namespace {

TEST(Url, ParsesAbsoluteAddresses) {
  auto dev = Url::parse("http://localhost:1420/");
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->origin(), "http://localhost:1420");
  EXPECT_EQ(dev->path, "/");
  auto local = Url::parse("tallowick://LocalHost/index.html?x=1#y");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->origin(), "tallowick://localhost");
  EXPECT_EQ(local->path, "/index.html");
  EXPECT_EQ(Url::parse("https://h.example")->path, "/");
  for (const char* bad : {"localhost:1420", "http://", "http://:80/", "http://h:99999/",
                          "http://user@h/", "1ttp://h/", "about:blank"}) {
    EXPECT_FALSE(Url::parse(bad)) << bad;
  }
}

TEST(SemVer, ParsesAndPrints) {
  auto v = SemVer::parse("1.1.1");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (SemVer{1, 1, 1, "", ""}));
  EXPECT_EQ(SemVer::parse("2.0.10-rc.1+b5")->to_string(), "2.0.10-rc.1+b5");
  for (const char* bad :
       {"", "1", "1.1", "1.1.1.1", "01.1.1", "1.x.1", "1.1.1-", "1.1.1+", "1.1.-1", "1.1.1-a..b",
        "1.2.3-01", "1.2.3-a_b", "1.2.3+a..b", "v1.2.3", " 1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(SemVer::parse(bad)) << bad;
  }
}

TEST(SemVer, OrdersByPrecedence) {
  // Each pair: lower, higher.
  const std::pair<const char*, const char*> ordered[] = {
      {"1.1.1", "1.1.2"},
      {"1.1.9", "1.2.0"},
      {"1.9.9", "2.0.0"},
      {"1.1.9", "1.1.10"},  // numeric, not text order
      {"1.2.0-alpha", "1.2.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // numeric below alphanumeric
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-rc.1", "1.0.0"},
  };
  for (const auto& [low, high] : ordered) {
    const auto a = SemVer::parse(low);
    const auto b = SemVer::parse(high);
    ASSERT_TRUE(a && b) << low << " " << high;
    EXPECT_LT(*a, *b) << low << " < " << high;
    EXPECT_GT(*b, *a) << high << " > " << low;
  }
  // The build part does not count for precedence, but does for equality.
  const auto built = *SemVer::parse("1.2.3-rc.1+build.5");
  const auto plain = *SemVer::parse("1.2.3-rc.1");
  EXPECT_TRUE(std::is_eq(built <=> plain));
  EXPECT_NE(built, plain);
}

TEST(ManagedState, OneValuePerTypeAtAStableAddress) {
  ManagedState state;
  EXPECT_TRUE(state.manage(5));
  int* first = state.get<int>();
  EXPECT_FALSE(state.manage(6));
  EXPECT_TRUE(state.manage(std::string("x")));
  EXPECT_EQ(state.get<int>(), first);
  EXPECT_EQ(*state.get<int>(), 5);
  EXPECT_EQ(state.get<double>(), nullptr);
}

// A managed value that notes its end.
template <int N>
struct Noted {
  explicit Noted(std::vector<int>& ended) : ended(ended) {}
  Noted(const Noted&) = delete;
  Noted& operator=(const Noted&) = delete;
  ~Noted() { ended.push_back(N); }
  std::vector<int>& ended;
};

// The order in which values 0, 1, ... registered in that order end, once
// their state, moved as the shell moves it, ends.
template <int... N>
std::vector<int> end_order(std::integer_sequence<int, N...>) {
  std::vector<int> ended;
  {
    ManagedState state;
    (state.emplace<Noted<N>>(ended), ...);
    const ManagedState moved(std::move(state));
  }
  return ended;
}

// Each value may use those registered before it until its own end (the
// program's state ends before the runtime that its open port is tied to),
// however many there are and whatever their types.
TEST(ManagedState, ValuesEndNewestFirst) {
  EXPECT_EQ(end_order(std::make_integer_sequence<int, 12>{}),
            (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

}  // namespace
}  // namespace tallowick::shell
