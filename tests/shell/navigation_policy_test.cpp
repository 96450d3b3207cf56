/*
 * Table test of may_load_in_window(uri, origin), which decides whether a URI may load in a window
 * serving `origin`. In the cases, a URI passes when its scheme, host and port match the origin,
 * with the host compared case-insensitively. A blob URL is judged by the origin it embeds, and
 * about:srcdoc passes. Other ports, longer hosts, user info, other schemes, about:blank and the
 * empty string are refused.
 */
#include "shell/window/navigation_policy.h"

#include <gtest/gtest.h>

namespace tallowick::shell {
namespace {

TEST(NavigationPolicy, KeepsTheWindowOnItsOwnOrigin) {
  const struct {
    const char* uri;
    const char* origin;
    bool allowed;
  } cases[] = {
      {"tallowick://localhost/index.html", "tallowick://localhost", true},
      {"tallowick://localhost/", "tallowick://localhost", true},
      {"tallowick://LOCALHOST/index.html?x=1#top", "tallowick://localhost", true},
      {"blob:tallowick://localhost/3fa34799-b736-4b55-9264-3c8e1753a740", "tallowick://localhost",
       true},
      {"about:srcdoc", "tallowick://localhost", true},
      // The development server's page, and only its origin.
      {"http://localhost:1420/", "http://localhost:1420", true},
      {"http://localhost:1420/src/main.tsx", "http://localhost:1420", true},
      {"http://localhost:1421/", "http://localhost:1420", false},
      {"tallowick://localhost/index.html", "http://localhost:1420", false},
      // Everything else.
      {"https://example.com/", "tallowick://localhost", false},
      {"http://127.0.0.1:8080/x", "tallowick://localhost", false},
      {"tallowick://localhost.example.com/", "tallowick://localhost", false},
      {"tallowick://localhost:1/", "tallowick://localhost", false},
      {"tallowick://user@localhost/", "tallowick://localhost", false},
      {"blob:https://example.com/3fa34799", "tallowick://localhost", false},
      {"blob:null/3fa34799", "tallowick://localhost", false},
      {"about:blank", "tallowick://localhost", false},
      {"data:text/html,<h1>x</h1>", "tallowick://localhost", false},
      {"javascript:alert(1)", "tallowick://localhost", false},
      {"file:///etc/passwd", "tallowick://localhost", false},
      {"", "tallowick://localhost", false},
  };
  // On a failure, both the URI and the origin are printed.
  for (const auto& c : cases) {
    EXPECT_EQ(may_load_in_window(c.uri, c.origin), c.allowed) << c.uri << " in " << c.origin;
  }
}

}  // namespace
}  // namespace tallowick::shell
