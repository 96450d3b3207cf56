// Glob patterns over window labels.

#include <string>

#include <gtest/gtest.h>

#include "shell/acl/glob_pattern.h"

namespace tallowick::shell::acl {
namespace {

// One row of the table: a pattern, a label and whether the label must match.
struct GlobCase {
  const char* pattern;
  const char* label;
  bool matches;
};

// The row with many stars against forty a's must still end in a plain false. The two-byte label
// shows that '?' counts code points rather than bytes. A ']' right after '[' or '[!' is taken
// literally.
constexpr GlobCase kCases[] = {
    // A plain label matches itself only.
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "main2", false},
    {"main", "mai", false},
    {"main", "", false},
    {"", "", true},
    {"", "main", false},
    // '*' spans anything but '/'.
    {"*", "main", true},
    {"*", "", true},
    {"*", "a/b", false},
    {"tool-*", "tool-1", true},
    {"tool-*", "tool-", true},
    {"tool-*", "main", false},
    {"*-view", "log-view", true},
    {"a*b*c", "aXbYc", true},
    {"a*b*c", "aXbY", false},
    {"a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    // '**' spans '/' too.
    {"**", "a/b/c", true},
    {"dock/**", "dock/a/b", true},
    {"dock/*", "dock/a/b", false},
    {"**/main", "x/y/main", true},
    // '?' is one character, not '/'; characters are code points.
    {"ma?n", "main", true},
    {"ma?n", "man", false},
    {"a?b", "a/b", false},
    {"?", "\xC3\xA9", true},
    {"??", "\xC3\xA9", false},
    // Bracket ranges and their negation.
    {"win[0-9]", "win7", true},
    {"win[0-9]", "winx", false},
    {"[abc]x", "bx", true},
    {"[a-cx-z]", "y", true},
    {"[!0-9]", "a", true},
    {"[!0-9]", "5", false},
    {"[^0-9]", "5", false},
    {"[!a]", "/", false},
    {"[]]", "]", true},
    {"[!]]", "]", false},
    {"[*]", "*", true},
    {"[*]", "x", false},
    {"[a-]", "-", true},
    // A label that is not UTF-8 matches nothing.
    {"*", "\xFF", false},
};

// Each pattern must compile first; ASSERT ends the loop at the first compile failure.
TEST(GlobMatchTest, DecidesTheTableOfLabels) {
  for (const GlobCase& c : kCases) {
    const auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.has_value()) << pattern.error();
    EXPECT_EQ(pattern->matches(c.label), c.matches)
        << "pattern \"" << c.pattern << "\" label \"" << c.label << "\"";
  }
}

// Unclosed or empty brackets, three stars in a row, a reversed range and ill-formed bytes are all
// rejected with the same message text.
TEST(GlobCompileTest, RefusesMalformedPatterns) {
  for (const char* bad : {"[abc", "[", "[!", "[]", "a***", "[z-a]", "\xC3"}) {
    const auto pattern = GlobPattern::compile(bad);
    ASSERT_FALSE(pattern.has_value()) << bad;
    EXPECT_NE(pattern.error().find("invalid label pattern"), std::string::npos);
  }
}

}  // namespace
}  // namespace tallowick::shell::acl
