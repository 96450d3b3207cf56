#pragma once
// The `connection` slot as the commands of one page reach it.
//
// A page's commands reach the slot only while the page is shown. Once its
// web view has shown a later page, whatever the gone page still asks for
// finds no slot, so it can touch neither the session nor the port of a page
// that replaced it. The page is checked with the slot held, and a new page
// is recorded as shown before anything ends the sessions of the pages it
// replaced (see `page_shown`): a command either finds its page gone, or
// whatever it leaves in the slot is there for that end to find.

#include <memory>
#include <optional>
#include <utility>

#include <asio/awaitable.hpp>

#include "main/session/connection.h"
#include "shell/core/page_ref.h"
#include "shell/core/shown_pages.h"

namespace tallowick::session {

class PageSlot {
 public:
  using Guard = runtime::AsyncLock<std::optional<Connection>>::Guard;

  PageSlot(ConnectionSlot slot, std::shared_ptr<const shell::ShownPages> pages, shell::PageRef page)
      : slot_(std::move(slot)), pages_(std::move(pages)), page_(std::move(page)) {}

  // The slot, locked (no time limit); none when the page has gone by the
  // time the lock is granted, which is then released at once.
  asio::awaitable<std::optional<Guard>> lock() const;

  const ConnectionSlot& slot() const { return slot_; }
  const shell::PageRef& page() const { return page_; }

 private:
  ConnectionSlot slot_;
  std::shared_ptr<const shell::ShownPages> pages_;
  shell::PageRef page_;
};

}  // namespace tallowick::session
