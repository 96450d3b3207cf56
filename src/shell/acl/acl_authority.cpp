/*
 * Decides plugin command calls against permission tables compiled once. create compiles every
 * window and web-view glob of the allowed and denied tables into CompiledGrant lists keyed by
 * command. check then consults the denied table before the allowed one. A grant counts only when
 * its origin kind fits the calling page and one of its patterns matches the window label. check is
 * const and only reads the compiled tables.
 */
#include "shell/acl/acl_authority.h"

#include <utility>

namespace tallowick::shell::acl {
namespace {

// Stops at the first pattern that fails to compile and returns its error; the partly filled vector
// is dropped.
Expected<std::vector<GlobPattern>> compile_patterns(const std::vector<std::string>& patterns) {
  std::vector<GlobPattern> compiled;
  compiled.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    auto glob = GlobPattern::compile(pattern);
    if (!glob) {
      return fail(std::move(glob).error());
    }
    compiled.push_back(std::move(glob).value());
  }
  return compiled;
}

// An empty pattern list gives false, so a grant with no window patterns can match only through its
// web-view patterns.
bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  for (const GlobPattern& pattern : patterns) {
    if (pattern.matches(label)) {
      return true;
    }
  }
  return false;
}

}  // namespace

AclAuthority::AclAuthority(ManifestTable manifests, ResolvedPermissions resolved,
                           CompiledTable allowed, CompiledTable denied)
    : manifests_(std::move(manifests)),
      resolved_(std::move(resolved)),
      allowed_(std::move(allowed)),
      denied_(std::move(denied)) {}

// Allowed is compiled before denied, so when both tables hold a bad pattern, the allowed table's
// error is the one reported.
Expected<AclAuthority> AclAuthority::create(ManifestTable manifests, ResolvedPermissions resolved) {
  auto allowed = compile(resolved.allowed);
  if (!allowed) {
    return fail(std::move(allowed).error());
  }
  auto denied = compile(resolved.denied);
  if (!denied) {
    return fail(std::move(denied).error());
  }
  return AclAuthority(std::move(manifests), std::move(resolved), std::move(allowed).value(),
                      std::move(denied).value());
}

// One bad pattern anywhere fails the whole table; a command with an empty grant list still gets an
// entry, which never matches.
Expected<AclAuthority::CompiledTable> AclAuthority::compile(const GrantTable& table) {
  CompiledTable compiled;
  for (const auto& [command, grants] : table) {
    std::vector<CompiledGrant> entry;
    entry.reserve(grants.size());
    for (const CommandGrant& grant : grants) {
      auto windows = compile_patterns(grant.window_patterns);
      if (!windows) {
        return fail(std::move(windows).error());
      }
      auto webviews = compile_patterns(grant.webview_patterns);
      if (!webviews) {
        return fail(std::move(webviews).error());
      }
      entry.push_back({grant.origin, std::move(windows).value(), std::move(webviews).value()});
    }
    compiled.emplace(command, std::move(entry));
  }
  return compiled;
}

// `denial` decides how a remote-origin grant reads: with a remote grant whose pattern matches
// "main", a call from a non-local page in window "main" gives true in the denied table but never
// in the allowed one.
bool AclAuthority::any_grant_matches(const CompiledTable& table, std::string_view command,
                                     const CallOrigin& origin, bool denial) {
  const auto entry = table.find(command);
  if (entry == table.end()) {
    return false;
  }
  for (const CompiledGrant& grant : entry->second) {
    // The shell tells only whether the page is the app-local one, not its
    // address. A remote-origin grant therefore never admits a call, while a
    // remote-origin denial refuses every call from a non-local page.
    const bool origin_matches = std::holds_alternative<LocalPages>(grant.origin)
                                    ? origin.local_page
                                    : denial && !origin.local_page;
    if (!origin_matches) {
      continue;
    }
    // Each window carries one web view under the same label.
    if (any_matches(grant.windows, origin.window_label) ||
        any_matches(grant.webviews, origin.window_label)) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> AclAuthority::check(std::string_view command,
                                               const CallOrigin& origin) const {
  if (command == kChannelFetchCommand) {
    return std::nullopt;
  }
  if (!command.starts_with(kPluginPrefix)) {
    return std::nullopt;
  }
  // A matching denial wins over any matching grant, and a command found in neither table falls
  // through to the refusal.
  if (!any_grant_matches(denied_, command, origin, true) &&
      any_grant_matches(allowed_, command, origin, false)) {
    return std::nullopt;
  }
  // E.g. "Command plugin:fs|read not allowed by ACL".
  std::string refusal = "Command ";
  refusal.append(command);
  refusal.append(" not allowed by ACL");
  return refusal;
}

}  // namespace tallowick::shell::acl
