#pragma once
// How a wait of the runtime ends an aborted task: it throws operation_aborted,
// which unwinds the task's frames (running their destructors) without ever
// returning to the task's own code.

#include <system_error>

#include <asio/cancellation_state.hpp>
#include <asio/error.hpp>

namespace tallowick::runtime::detail {

inline void throw_if_aborted(const asio::cancellation_state& state) {
  if (state.cancelled() != asio::cancellation_type::none) {
    throw std::system_error(asio::error::operation_aborted);
  }
}

}  // namespace tallowick::runtime::detail
