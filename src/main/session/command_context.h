#pragma once
// What the commands work with. Copies share the state's slots, the port
// record and the record of shown pages.

#include <memory>
#include <utility>

#include "main/core/port_listing.h"
#include "main/session/app_state.h"
#include "main/session/page_slot.h"
#include "platform/runtime/runtime.h"
#include "platform/serial/held_ports.h"
#include "shell/core/invocation.h"
#include "shell/core/shown_pages.h"

namespace tallowick::session {

struct CommandContext {
  runtime::Runtime& runtime;
  AppState state;
  shell::AppHandle app;
  core::PortEnumerator enumerate_ports;
  serial::HeldPorts ports;  // the ports that the program holds
  // The page that each web view shows: a session lives only as long as the
  // page that opened it.
  std::shared_ptr<shell::ShownPages> pages = std::make_shared<shell::ShownPages>();

  // The `connection` slot as the commands of `page` reach it.
  PageSlot slot_for(shell::PageRef page) const {
    return PageSlot(state.connection, pages, std::move(page));
  }
  // The slot as the program itself reaches it at the end of its run: a page
  // of no web view never counts as gone.
  PageSlot program_slot() const { return slot_for({}); }
};

}  // namespace tallowick::session
