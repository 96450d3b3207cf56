/*
 * Compiles a label pattern once into a token list, then matches labels against it by tracking
 * every token position a label could have reached. compile reads the pattern code point by code
 * point and rejects bad input with a message quoting the pattern. matches moves a set of positions
 * forward one code point at a time: accepts decides the single-character tokens, and matches
 * handles the two run kinds itself.
 */
#include "shell/acl/glob_pattern.h"

#include <algorithm>
#include <utility>

#include "shell/acl/utf8.h"

namespace tallowick::shell::acl {
namespace {

// This is the character that '?', '*' and negated classes refuse; '**' and a class that lists it
// can still match it.
constexpr char32_t kSeparator = U'/';

std::string pattern_error(std::string_view pattern, std::string_view reason) {
  std::string message = "invalid label pattern \"";
  message.append(pattern);
  message.append("\": ");
  message.append(reason);
  return message;
}

}  // namespace

Expected<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  const auto decoded = decode_utf8(pattern);
  if (!decoded) {
    return fail(pattern_error(pattern, "not UTF-8"));
  }
  const std::u32string& p = *decoded;

  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < p.size()) {
    const char32_t c = p[i];
    if (c == U'*') {
      std::size_t run = 0;
      while (i < p.size() && p[i] == U'*') {
        ++run;
        ++i;
      }
      // The whole run of stars is read first, so "***" fails rather than becoming a deep run
      // followed by a single run.
      if (run > 2) {
        return fail(pattern_error(pattern, "'*' repeated more than twice"));
      }
      tokens.push_back(token_of(run == 1 ? Kind::kAnyRun : Kind::kAnyDeepRun));
      continue;
    }
    if (c == U'?') {
      tokens.push_back(token_of(Kind::kAnyOne));
      ++i;
      continue;
    }
    if (c != U'[') {
      tokens.push_back(token_of(Kind::kLiteral, c));
      ++i;
      continue;
    }

    Token token = token_of(Kind::kClass);
    std::size_t j = i + 1;
    if (j < p.size() && (p[j] == U'!' || p[j] == U'^')) {
      token.negated = true;
      ++j;
    }
    bool first = true;
    bool closed = false;
    while (j < p.size()) {
      // The !first test lists a ']' that comes right after '[' or '[!'. With nothing closing after
      // it, "[]" and "[!]" end as unclosed.
      if (p[j] == U']' && !first) {
        closed = true;
        ++j;
        break;
      }
      first = false;
      const char32_t low = p[j];
      // A '-' makes a range only between two members. In "[a-]" the character after '-' is ']', so
      // 'a' and '-' are listed one by one and the ']' closes the class.
      if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
        const char32_t high = p[j + 2];
        if (high < low) {
          return fail(pattern_error(pattern, "reversed character range"));
        }
        token.ranges.push_back({low, high});
        j += 3;
      } else {
        token.ranges.push_back({low, low});
        ++j;
      }
    }
    if (!closed) {
      return fail(pattern_error(pattern, "unclosed '['"));
    }
    tokens.push_back(std::move(token));
    i = j;
  }
  return GlobPattern(std::string(pattern), std::move(tokens));
}

GlobPattern::Token GlobPattern::token_of(Kind kind, char32_t literal) {
  Token token;
  token.kind = kind;
  token.literal = literal;
  return token;
}

bool GlobPattern::accepts(const Token& token, char32_t c) {
  switch (token.kind) {
    case Kind::kLiteral:
      return c == token.literal;
    case Kind::kAnyOne:
      return c != kSeparator;
    case Kind::kClass: {
      bool listed = false;
      for (const Range& range : token.ranges) {
        if (c >= range.first && c <= range.last) {
          listed = true;
          break;
        }
      }
      // A negated class never matches '/', like '?'. A plain class matches '/' only when it lists
      // it.
      return token.negated ? !listed && c != kSeparator : listed;
    }
    case Kind::kAnyRun:
    case Kind::kAnyDeepRun:
      // Runs never advance here; matches keeps them in place or skips them.
      break;
  }
  return false;
}

bool GlobPattern::matches(std::string_view label) const {
  const auto decoded = decode_utf8(label);
  if (!decoded) {
    return false;
  }

  // Simulates the pattern as an automaton: state k means "tokens before k
  // consumed"; runs may stay in place or be skipped.
  const std::size_t end = tokens_.size();
  std::vector<char> active(end + 1, 0);
  std::vector<char> next(end + 1, 0);
  // A run may match nothing, so an active run also activates the position after it. Scanning
  // upward lets consecutive runs chain in a single pass.
  const auto close_over_runs = [&](std::vector<char>& states) {
    for (std::size_t k = 0; k < end; ++k) {
      const Kind kind = tokens_[k].kind;
      if (states[k] && (kind == Kind::kAnyRun || kind == Kind::kAnyDeepRun)) {
        states[k + 1] = 1;
      }
    }
  };

  active[0] = 1;
  close_over_runs(active);
  for (const char32_t c : *decoded) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    // Position end has no token, so a path that has already consumed the whole pattern dies on any
    // further character.
    for (std::size_t k = 0; k < end; ++k) {
      if (!active[k]) {
        continue;
      }
      const Token& token = tokens_[k];
      // A run stays at its own position on a character it takes. A single run meeting '/' falls
      // through to accepts, which refuses it, and that path ends.
      if (token.kind == Kind::kAnyDeepRun || (token.kind == Kind::kAnyRun && c != kSeparator)) {
        next[k] = 1;
        any = true;
      } else if (accepts(token, c)) {
        next[k + 1] = 1;
        any = true;
      }
    }
    // Once no path is left, no later character can revive one.
    if (!any) {
      return false;
    }
    close_over_runs(next);
    active.swap(next);
  }
  // For example, with pattern "a*" and label "ab": after 'a', positions 1 and 2 are active; 'b'
  // keeps the run at 1 and the closure re-adds 2, so the label matches. With "a/b" the '/' ends
  // every path. An empty label matches only when the closure reaches end.
  return active[end] != 0;
}

}  // namespace tallowick::shell::acl
