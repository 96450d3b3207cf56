#pragma once
// Whose subscriptions an event reaches: those of every page, those of the
// pages of one web view, or those of one page alone.

#include <cstdint>
#include <string>

#include "shell/core/page_ref.h"

namespace tallowick::shell {

struct Audience {
  std::string webview;           // empty: the pages of every web view
  std::uint64_t generation = 0;  // with `webview`: its page of that number alone; 0: each

  static Audience page(const PageRef& page) { return {page.webview, page.generation}; }

  bool includes(const PageRef& listener) const {
    return webview.empty() ||
           (listener.webview == webview && (generation == 0 || listener.generation == generation));
  }
};

}  // namespace tallowick::shell
