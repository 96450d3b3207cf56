#pragma once
// One page of a web view. A web view counts the pages it commits (from 1,
// one more with every load), so that what was meant for a page that has
// gone never reaches the one that replaced it: after a reload the new page
// numbers its callbacks from 1 again.

#include <compare>
#include <cstdint>
#include <string>

namespace tallowick::shell {

struct PageRef {
  std::string webview;           // label of the web view
  std::uint64_t generation = 0;  // which of its committed pages

  // True when `later`, once shown, has replaced this page: a later page of
  // the same web view.
  bool replaced_by(const PageRef& later) const {
    return webview == later.webview && generation < later.generation;
  }

  friend auto operator<=>(const PageRef&, const PageRef&) = default;
};

}  // namespace tallowick::shell
