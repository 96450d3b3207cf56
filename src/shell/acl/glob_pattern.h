#pragma once
// Glob patterns over window and web-view labels.
//
//   ?        any one character except '/'
//   *        any run of characters without '/'
//   **       any run of characters, '/' included
//   [abc]    one of the listed characters; ranges as in [a-z0-9]
//   [!a-z]   (or [^a-z]) one character not listed
// A ']' right after the opening '[' (or '[!') is listed, not a closer, so
// "[]]" and "[!]]" work; "[*]" or "[?]" match the literal characters. Any
// other character matches itself. Patterns and labels are UTF-8; characters
// are code points. A pattern is compiled once and then matched in time
// proportional to pattern length times label length.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/expected.h"

namespace tallowick::shell::acl {

class GlobPattern {
 public:
  // Fails for an unclosed '[', a run of three or more '*', and text that is
  // not UTF-8.
  static Expected<GlobPattern> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  enum class Kind { kLiteral, kAnyOne, kAnyRun, kAnyDeepRun, kClass };
  struct Token {
    Kind kind = Kind::kLiteral;
    char32_t literal = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };

  GlobPattern(std::string text, std::vector<Token> tokens)
      : text_(std::move(text)), tokens_(std::move(tokens)) {}
  static Token token_of(Kind kind, char32_t literal = 0);
  static bool accepts(const Token& token, char32_t c);

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace tallowick::shell::acl
